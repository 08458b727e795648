// A server-side library that misbehaves on request, for the report worker's tests: the
// job text (element 0) says what it does.
//   "crash"  dereferences a null pointer     "hang"  sleeps far past any time limit
//   "fail"   answers with an error text      "write" writes one file and a half-written one
#include "erp/counterpart/svrbasectrller.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <thread>

namespace {

class TTestSvrController : public qlrp::TSvrBaseController {
public:
    bool SetOption(const QString& Name, const qlrp::Variant& Value) override {
        if (Name.compare(QLatin1String("OutputDir"), Qt::CaseInsensitive) == 0) m_out = Value.toString();
        return true;
    }
    QString ErrorText() override { return m_error; }
    qint32 Execute(const qlrp::Variant& Request) override {
        const QString what = Request.isArray() ? Request.at(0).toString() : QString();
        if (what == QLatin1String("crash")) std::raise(SIGSEGV);
        if (what == QLatin1String("hang")) std::this_thread::sleep_for(std::chrono::minutes(10));
        QFile part(QDir(m_out).filePath(QStringLiteral("report.pdf.part")));
        part.open(QIODevice::WriteOnly);
        part.write("half");
        if (what == QLatin1String("write")) {
            QFile done(QDir(m_out).filePath(QStringLiteral("report.html")));
            done.open(QIODevice::WriteOnly);
            done.write("<html></html>");
            part.remove();
            return 0;
        }
        m_error = QStringLiteral("no such report: ") + what;
        return -1;
    }

private:
    QString m_out;
    QString m_error;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) qlrp::TSvrBaseController* GetSvrController() { return new TTestSvrController(); }
