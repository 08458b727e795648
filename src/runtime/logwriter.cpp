#include "runtime/logwriter.h"

#include "core/platform.h"
#include "runtime/drovaneini.h"
#include "runtime/errorreport.h"

#include <QDateTime>

namespace qlrp {

bool WriteLog(const QString& name, const QString& text, const QString& period) {
    try {
        // One clock reading for the file and the line, so a line written at midnight
        // lands in the file its stamp names.
        const QDateTime now = QDateTime::currentDateTime();
        QString base = GetDrovaneBasePath();
        if (base.isEmpty()) base = platform::hostProgramDir();

        const QString stampFormat = period == QLatin1String("M")   ? QStringLiteral("yyyyMM")
                                    : period == QLatin1String("Y") ? QStringLiteral("yyyy")
                                                                   : QStringLiteral("yyyyMMdd");
        QString fileName = QStringLiteral("Alert_") + name + QLatin1Char('_') + now.date().toString(stampFormat);
        // A name that brings its own extension keeps it.
        if (!name.contains(QLatin1Char('.'))) fileName += QStringLiteral(".log");

        const QString line = QLatin1Char('[') + now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss:zzz")) +
                             QStringLiteral("] ") + text;
        return AppendLogLine(LogFolderBelow(base), fileName, line);
    } catch (...) {
        return false;
    }
}

}  // namespace qlrp
