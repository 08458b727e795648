// QLRP44S, the server-side part of the bad-debt report: GetSvrController and the
// controller that turns a report or batch request into the report's files.

#include "core/export.h"
#include "core/platform.h"
#include "erp/counterpart/badebtreport.h"
#include "erp/counterpart/reportrequest.h"
#include "erp/counterpart/svrbasectrller.h"
#include "runtime/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <memory>

namespace qlrp::counterpart {
namespace {

class TQLRP44SvrController : public TSvrBaseController {
public:
    bool SetOption(const QString& Name, const Variant& Value) override {
        try {
            const QString name = Name.trimmed().toLower();
            if (name == QLatin1String("outputdir") && Value.isString() && !Value.toString().trimmed().isEmpty()) {
                m_settings.outputDir = Value.toString();
                return true;
            }
            if (name == QLatin1String("outputs") && Value.isNumeric()) {
                bool ok = false;
                const qint64 v = Value.toInt64(&ok);
                if (!ok || v < 0 || v > 7) return false;
                // Direct print (bit 2) has no printer here; the PDF is what gets printed.
                m_settings.outputs = int(v & (kOutputReportFile | kOutputHtml));
                return true;
            }
            if (name == QLatin1String("database") && Value.isString()) {
                const auto config = appserver::StorageConfig::fromSpec(Value.toString());
                if (!config.valid()) return false;
                m_database = config;
                return true;
            }
        } catch (const std::exception&) {
        }
        return false;
    }

    QString ErrorText() override { return m_error; }

    qint32 Execute(const Variant& Request) override {
        m_error.clear();
        try {
            ReportRequest request;
            if (!readRequest(Request, &request, &m_error)) return -1;
            // Fonts and the PDF painter need Qt's GUI side; the client has it, and the
            // report worker makes one without a display.
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                m_error = QStringLiteral("The bad-debt report needs a process with a GUI application object "
                                         "(the ERP client or qlrp-report-worker).");
                return -1;
            }
            ReportSettings settings = m_settings;
            if (settings.outputDir.isEmpty()) settings.outputDir = defaultOutputDir(request);
            settings.storage = m_database.valid() ? m_database : appserver::StorageConfig::resolve();
            // A Big5 interface reads the data in traditional characters, converted by the
            // same translator library as the dialog's texts.
            std::unique_ptr<TTranslator> translator;
            if (!request.batch && request.codePage == QLatin1String("950")) {
                translator = std::make_unique<TTranslator>();
                settings.toTraditional = [t = translator.get()](const QString& text) { return t->GBtoBIG5(text); };
            }
            produceReport(request, settings);
            return 0;
        } catch (const TranslatorError& e) {
            m_error = QStringLiteral("The bad-debt report could not be made: ") + e.message();
        } catch (const ReportError& e) {
            m_error = QStringLiteral("The bad-debt report could not be made: ") + e.text();
        } catch (const std::exception& e) {
            m_error = QStringLiteral("The bad-debt report could not be made: ") + QString::fromUtf8(e.what());
        } catch (...) {
            m_error = QStringLiteral("The bad-debt report could not be made: an unknown error");
        }
        return -1;
    }

private:
    // QLRP_REPORT_DIR when set, else a folder of the user's in the temporary folder.
    static QString defaultOutputDir(const ReportRequest&) {
        const QString configured = qEnvironmentVariable("QLRP_REPORT_DIR");
        if (!configured.trimmed().isEmpty()) return configured;
        return QDir(platform::tempPath()).filePath(QStringLiteral("qlrp-reports-") + platform::logonUserName());
    }

    ReportSettings m_settings;
    appserver::StorageConfig m_database;
    QString m_error;
};

}  // namespace
}  // namespace qlrp::counterpart

extern "C" QLRP_EXPORT qlrp::TSvrBaseController* GetSvrController() {
    try {
        return new qlrp::counterpart::TQLRP44SvrController();
    } catch (...) {
        return nullptr;
    }
}
