// The ERP client's scripted mode opening the real QLRP44C.so in a process of its own:
// the dialog is dumped, photographed and cancelled, and the host hears every event.

#include "pluginfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace qlrp;
using namespace qlrp::test;

TEST(ScriptedClient, OpensTheBadDebtDialogAndCancelsIt) {
    ScratchDir dir;
    writeInstallation(dir, QStringLiteral("127.0.0.1"));
    const ClientRun run = runScriptedClient(
        dir, {QStringLiteral("--dump"), dir.file(QStringLiteral("tree.json")), QStringLiteral("--screenshot"),
              dir.file(QStringLiteral("page1.png")), QStringLiteral("--press"), QStringLiteral("btnCancel"),
              QStringLiteral("--wait"), QStringLiteral("100")});
    // An unfinished run leaves no answer worth reading, so nothing below is checked.
    ASSERT_TRUE(run.finished);
    const QJsonObject& out = run.answer;
    // The default of -9 keeps a missing "execute" key from reading as 0, which is the value a
    // successful run reports.
    EXPECT_EQ(out.value(QStringLiteral("execute")).toInt(-9), 0) << run.errors.toStdString();
    const QJsonArray events = out.value(QStringLiteral("events")).toArray();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first().toInt(), 256);
    EXPECT_EQ(events.last().toInt(), 304);
    EXPECT_EQ(out.value(QStringLiteral("resultCode")).toInt(), 2);
    EXPECT_EQ(out.value(QStringLiteral("formInfo")).toArray().at(3).toString(), QStringLiteral("坏账明细表"));

    const QString tree = readFile(dir.file(QStringLiteral("tree.json")));
    // Each name is matched with its quotes, so only a complete JSON string counts and a longer
    // name containing it does not.
    for (const char* name : {"frmQLRP44", "pgOption", "lstCondition", "btnOk", "btnCancel"})
        EXPECT_TRUE(tree.contains(QStringLiteral("\"%1\"").arg(QLatin1String(name)))) << name;
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("page1.png"))));
}
