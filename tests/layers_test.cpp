// The layers of the tree, checked on every #include: data and calls flow downward only,
// and the host sees nothing of a plug-in but the controller contract. A forbidden edge
// fails with the file and line that made it. The README's layout section shows the same
// table; change both together.

#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// What each folder may include besides itself. An entry is a folder (anything inside it)
// or one header. Folders not listed here are an error: a new folder must take its place
// in the table.
const std::map<QString, QStringList>& rules() {
    static const std::map<QString, QStringList> table = {
        // The lowest layers.
        {"src/core", {}},
        {"src/runtime", {"src/core", "src/libs/divezivivu"}},
        {"src/vcl", {"src/core"}},
        {"src/dataaccess", {"src/core"}},
        // Outside libraries: loaded by name, they know nothing of the product.
        {"src/libs/divezivivu", {}},
        {"src/libs/velbry", {}},
        // The plug-in, subsystem by subsystem, each on top of the ones before it.
        {"src/plugin/language", {"src/core", "src/runtime", "src/vcl", "src/libs/divezivivu"}},
        {"src/plugin/controls", {"src/core", "src/runtime", "src/vcl", "src/libs/velbry", "src/plugin/language"}},
        {"src/plugin/framework",
         {"src/core", "src/runtime", "src/vcl", "src/dataaccess", "src/libs/velbry", "src/plugin/language", "src/plugin/controls"}},
        {"src/plugin/schedule",
         {"src/core", "src/runtime", "src/vcl", "src/dataaccess", "src/plugin/language", "src/plugin/controls", "src/plugin/framework"}},
        {"src/plugin/report",
         {"src/core", "src/runtime", "src/vcl", "src/dataaccess", "src/plugin/language", "src/plugin/controls", "src/plugin/framework",
          "src/plugin/schedule"}},
        {"src/plugin/host",
         {"src/core", "src/runtime", "src/vcl", "src/plugin/framework", "src/plugin/report"}},
        // The ERP around the plug-in: of the plug-in it sees the controller contract only.
        {"src/erp/appserver", {"src/core", "src/runtime", "src/dataaccess"}},
        {"src/erp/database", {"src/core", "src/runtime", "src/erp/appserver"}},
        {"src/erp/counterpart", {"src/core", "src/runtime"}},
        {"src/erp/worker", {"src/core", "src/runtime", "src/erp/counterpart/svrbasectrller.h"}},
        {"src/erp/client",
         {"src/core", "src/runtime", "src/erp/database", "src/erp/appserver", "src/plugin/host/dllbasectrller.h"}},
        // The scripted mode reaches into a dialog's components, so it is a library of its
        // own that the client loads only when it runs a script.
        {"src/erp/client/script",
         {"src/core", "src/runtime", "src/vcl", "src/erp/client", "src/plugin/host/dllbasectrller.h"}},
        // Tools, as their role needs.
        {"src/tools/qlrp-config", {"src/core", "src/runtime"}},
        {"src/tools/baddebt-data", {"src/core", "src/runtime", "src/erp/appserver", "src/erp/database"}},
        {"src/tools/langtool", {"src/core", "src/runtime", "src/plugin/language"}},
        {"src/tools/controls-gallery",
         {"src/core", "src/runtime", "src/vcl", "src/plugin/language", "src/plugin/controls", "src/plugin/report"}},
    };
    return table;
}

// The most specific folder of the table that holds `path` (relative to the root).
QString layerOf(const QString& path) {
    QString best;
    for (const auto& [folder, allowed] : rules()) {
        Q_UNUSED(allowed);
        if ((path == folder || path.startsWith(folder + QLatin1Char('/'))) && folder.size() > best.size()) best = folder;
    }
    return best;
}

bool inside(const QString& path, const QString& entry) { return path == entry || path.startsWith(entry + QLatin1Char('/')); }

struct Include {
    QString file;  // relative to the root
    int line;
    QString target;  // relative to the root
};

// Every quoted #include under `root/src` that names a file of the tree.
std::vector<Include> includesOf(const QString& root) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*#\s*include\s*"([^"]+)\")"));
    const QDir top(root);
    std::vector<Include> result;
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const auto m = re.match(QString::fromUtf8(f.readLine()));
            if (!m.hasMatch()) continue;
            const QString name = m.captured(1);
            // Includes name files from src/ ("vcl/forms.h") or beside the includer ("doctor.h").
            QString target;
            if (QFile::exists(root + QStringLiteral("/src/") + name))
                target = QStringLiteral("src/") + name;
            else if (QFile::exists(QFileInfo(path).dir().filePath(name)))
                target = top.relativeFilePath(QFileInfo(path).dir().filePath(name));
            else
                continue;  // a generated file (moc) or a library's own header
            result.push_back({top.relativeFilePath(path), line, QDir::cleanPath(target)});
        }
    }
    return result;
}

// The edges the table forbids, one text each: "file:line includes target (from A to B)".
QStringList forbiddenEdges(const std::vector<Include>& includes) {
    QStringList errors;
    for (const Include& inc : includes) {
        const QString from = layerOf(inc.file);
        if (from.isEmpty()) {
            errors << QStringLiteral("%1 lies in a folder the layer table does not know").arg(inc.file);
            continue;
        }
        const QString to = layerOf(inc.target);
        if (to == from) continue;
        const QStringList& allowed = rules().at(from);
        if (std::any_of(allowed.begin(), allowed.end(), [&](const QString& a) { return inside(inc.target, a); })) continue;
        errors << QStringLiteral("%1:%2 includes %3 (%4 may not include %5)")
                      .arg(inc.file)
                      .arg(inc.line)
                      .arg(inc.target, from, to.isEmpty() ? inc.target : to);
    }
    return errors;
}

TEST(Layers, EveryIncludeFollowsTheLayerTable) {
    const QString root = qlrp::test::sourceDir();
    const auto includes = includesOf(root);
    ASSERT_GT(includes.size(), 300u) << "the tree was not found at " << root.toStdString();
    const QStringList errors = forbiddenEdges(includes);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The check itself: edges the layers forbid are caught, the ones they allow pass.
TEST(Layers, TheCheckCatchesForbiddenEdges) {
    struct Case {
        const char* file;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"src/core/variant.cpp", "src/runtime/dateutils.h", false},
        {"src/vcl/forms.cpp", "src/runtime/logwriter.h", false},
        {"src/runtime/textutils.cpp", "src/vcl/forms.h", false},
        {"src/plugin/host/qlrp44ce.cpp", "src/erp/client/hostobject.h", false},
        {"src/erp/client/main.cpp", "src/plugin/report/qlrp44cf.h", false},
        {"src/erp/client/main.cpp", "src/vcl/forms.h", false},
        {"src/plugin/controls/selectpnl.cpp", "src/plugin/report/qlrp44cf.h", false},
        {"src/tools/qlrp-config/doctor.cpp", "src/erp/appserver/storage.h", false},
        {"src/erp/client/pluginhost.cpp", "src/plugin/host/dllbasectrller.h", true},
        {"src/erp/client/script/dump.cpp", "src/vcl/forms.h", true},
        {"src/plugin/report/qlrp44cf.cpp", "src/plugin/controls/selectpnl.h", true},
        {"src/vcl/forms.cpp", "src/core/variant.h", true},
    };
    for (const Case& c : cases) {
        const QStringList errors = forbiddenEdges({{QString::fromLatin1(c.file), 7, QString::fromLatin1(c.target)}});
        EXPECT_EQ(errors.isEmpty(), c.allowed) << c.file << " -> " << c.target;
        if (!c.allowed && !errors.isEmpty()) {
            EXPECT_TRUE(errors[0].startsWith(QString::fromLatin1(c.file) + QStringLiteral(":7 "))) << errors[0].toStdString();
        }
    }
    EXPECT_FALSE(forbiddenEdges({{QStringLiteral("src/newfolder/x.cpp"), 1, QStringLiteral("src/core/variant.h")}}).isEmpty());
}

}  // namespace
