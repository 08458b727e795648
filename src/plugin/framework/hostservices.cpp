// What the dialog asks the host for: system information and counters, master-data
// checks and queries, the lookup, phrase and date windows, and the user's rights. Every
// call is guarded: without a host object (or one of its parts) the dialog stays usable
// and the dependent operation answers empty or false.

#include "plugin/framework/basegene.h"

#include "core/automation.h"
#include "dataaccess/socketconnection.h"
#include "plugin/controls/selectpnl.h"
#include "plugin/language/codeconverter.h"
#include "runtime/dateutils.h"
#include "runtime/errorreport.h"
#include "runtime/logwriter.h"
#include "vcl/propbyname.h"
#include "runtime/textutils.h"

#include <QHash>
#include <QDate>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

Variant getProperty(const Variant& object, const char* name) {
    DispatchPtr d = object.toDispatch();
    if (!d) throw AutomationError(QStringLiteral("no object for %1").arg(QLatin1String(name)));
    return d->get(QString::fromLatin1(name));
}

bool isDispatch(const Variant& v) { return v.type() == VarType::Dispatch && v.toDispatch(); }

// A host call that failed: the dialog goes on without its answer, and the alert log
// keeps what the host said for whoever looks into it.
void hostCallFailed(const std::exception& e, const QString& where) { WriteErrorReport(&e, where, QString()); }

}  // namespace

// A library file keeps the host object it already has; otherwise one is created through the object
// registry, and a failed creation leaves it empty. Every later step depends on that object. If the
// host object is missing, the steps below each fall into their own catch.
void TfrmBaseGene::ConnectHostObjects() {
    if (!IsLibraryFile()) {
        try {
            FHostObject = Variant(ObjectRegistry::instance().create(QStringLiteral("VantorWorkCenter.Manager")));
        } catch (const std::exception&) {
            FHostObject = Variant();
        }
    }
    try {
        FCounter = getProperty(FHostObject, "Com_Counter");
        if (!isDispatch(FCounter)) throw AutomationError(QStringLiteral("no counter"));
        // An empty name fills the system-information cache from the counter. The company name just
        // below, and GetDateStyle and GetDateSeparator, read only that cache, so this call has to
        // come first.
        SysInfoValue(QString());
        FCompanyName = SysInfoValue(QStringLiteral("QMR002"));
    } catch (const std::exception&) {
        // Any failure, including a counter that is not an object, empties the counter. ReadCounter
        // and a later cache refill then do nothing.
        FCounter = Variant();
    }
    // The user's date style and separator, before any date field is set up: masks,
    // conversions, the date window and the date panels all write dates this way.
    GetDateStyle();
    GetDateSeparator();
    try {
        // The validator is fetched on its own, so HostQuery can still reach the host when no
        // counter could be had.
        FValidator = getProperty(FHostObject, "Com_Validator");
    } catch (const std::exception&) {
        FValidator = Variant();
    }
}

void TfrmBaseGene::ConnectLookupWindow() {
    // The lookup window is fetched only when the 4 bit of FHostServices is set. Without it,
    // OpenLookupWindow, PickDate and FillPhrase find no window and answer empty.
    if (!(FHostServices & 4)) return;
    try {
        FF2Window = getProperty(FHostObject, "Com_F2Window");
    } catch (const std::exception&) {
        FF2Window = Variant();
    }
}

// An empty name refreshes the cache and returns empty. Any other name returns the value of the
// first cached "name=value" line whose name matches it, ignoring case. The cache list is created
// on the first refresh, even if the counter's answer has an unusable shape.
QString TfrmBaseGene::SysInfoValue(const QString& Name) {
    QString result;
    if (Name.isEmpty()) {
        if (DispatchPtr counter = FCounter.toDispatch()) {
            const Variant r = counter->callv(QStringLiteral("GetSysInfo"), FCompanyID);
            if (!FSysInfo) FSysInfo = std::make_unique<QStringList>();
            // Only a two-dimensional answer is read: at its low first index the names, at the next
            // one the values, one pair for each index of the second dimension. Any other shape
            // leaves the cache as it was.
            if (r.isArray() && r.dimCount() == 2 && r.bounds(1).count() >= 2) {
                const int names = r.lowBound(1);
                // Where each name already stands, so that a name given twice keeps one line.
                QHash<QString, qsizetype> at;
                for (qsizetype n = 0; n < FSysInfo->size(); ++n)
                    at.insert(FSysInfo->at(n).section(QLatin1Char('='), 0, 0).toLower(), n);
                for (int i = r.lowBound(2); i <= r.highBound(2); ++i) {
                    const QString key = r.at(names, i).toString();
                    const QString line = key + QLatin1Char('=') + r.at(names + 1, i).toString();
                    const QString folded = key.toLower();
                    // A refresh that brings "Sys001=3" while the cache holds "SYS001=1" overwrites
                    // that line where it stands. A new name is appended. If one answer gives a
                    // name twice, its last value stays.
                    if (auto it = at.constFind(folded); it != at.constEnd()) {
                        (*FSysInfo)[*it] = line;
                    } else {
                        at.insert(folded, FSysInfo->size());
                        FSysInfo->append(line);
                    }
                }
            }
        }
        return result;
    }
    if (FSysInfo) {
        for (const QString& line : *FSysInfo) {
            const int eq = int(line.indexOf(QLatin1Char('=')));
            if (eq >= 0 && line.left(eq).compare(Name, Qt::CaseInsensitive) == 0) {
                result = line.mid(eq + 1);
                break;
            }
        }
    }
    if (result.isEmpty()) {
#ifndef QLRP_EARLIER_EDITION
        // The earlier edition leaves the commodity category names empty.
        static const char* const kChinese[] = {"商品分类方式一", "商品分类方式二", "商品分类方式三", "商品分类方式四"};
        static const char* const kEnglish[] = {"Inv.Cate.1", "Inv.Cate.2", "Inv.Cate.3", "Inv.Cate.4"};
        const QString upper = Name.toUpper();
        for (int i = 0; i < 4; ++i) {
            // The padded number makes "SYS007" to "SYS010", so for example "sys009" matches the
            // third entry. The 437 code page picks the English names.
            if (upper != QStringLiteral("SYS%1").arg(7 + i, 3, 10, QLatin1Char('0'))) continue;
            return GetUICodePage() == QLatin1String("437") ? QString::fromLatin1(kEnglish[i]) : QString::fromUtf8(kChinese[i]);
        }
#endif
        return result;
    }
    // Only a non-empty value goes through FromDB, and only once the form has been converted.
    return FConverted ? FromDB(result).toString() : result;
}

int TfrmBaseGene::GetDateStyle() {
    bool ok = false;
    // "7" gives style 1 and a log line. Text that is not a number, an empty value included, also
    // gives style 1 but without a log line.
    const QString text = SysInfoValue(QStringLiteral("Sys001")).trimmed();
    const int style = text.toInt(&ok);
    // Only the five styles can write or read a date: any other number would turn every
    // date of the dialog into an empty text, so it counts as the first style.
    FDateStyle = ok && style >= 1 && style <= 5 ? style : 1;
    if (ok && FDateStyle != style)
        WriteLog(QStringLiteral("BaseGene"), QStringLiteral("date style %1 of the system information is not one of 1 to 5; "
                                                            "dates are written year/month/day")
                                                 .arg(text));
    return FDateStyle;
}

QString TfrmBaseGene::GetDateSeparator() {
    const QString s = SysInfoValue(QStringLiteral("Sys002"));
    // An empty Sys002, also when no system information was loaded, gives "/". Any other text is
    // used as it stands, however long.
    FDateSeparator = s.isEmpty() ? QStringLiteral("/") : s;
    return FDateSeparator;
}

// Result is cleared first, so it stays empty without a counter or when the call fails. The name
// goes upper-cased, and the company and database go as a two-element array. A failure is written
// to the alert log under the upper-cased name.
void TfrmBaseGene::ReadCounter(const QString& Name, const Variant& Args, Variant& Result) {
    Result = Variant();
    DispatchPtr counter = FCounter.toDispatch();
    if (!counter) return;
    try {
        Variant r = counter->callv(QStringLiteral("GetCounter"), Name.toUpper(), Args, Variant::arrayOf({FCompanyID, FDbName}));
        Result = FConverted ? FromDB(r) : r;
    } catch (const std::exception& e) {
        Result = Variant();
        hostCallFailed(e, QStringLiteral("ReadCounter ") + Name.toUpper());
    }
}

// Query picks QueryData, otherwise CheckValue. Row goes in as the fifth argument and is read back
// from the argument list after the call, which is how the validator hands a row back. Without a
// validator, or when the call throws, the result is false.
bool TfrmBaseGene::HostQuery(const QString& Table, const QString& Key, bool Query, Variant& Row, const Variant& Args) {
    bool result = false;
    try {
        const Variant args = ToDB(Args);
        if (DispatchPtr v = FValidator.toDispatch()) {
            // Failing to set ProductID or BaseLimited does not stop the call itself.
            try {
                v->put(QStringLiteral("ProductID"), FProductID);
                v->put(QStringLiteral("BaseLimited"), FBaseLimited);
            } catch (const std::exception&) {
            }
            VariantList a{Table, Key, FDbName, args, Row};
            result = v->call(Query ? QStringLiteral("QueryData") : QStringLiteral("CheckValue"), a).toBool();
            Row = a.value(4);
        }
    } catch (const std::exception&) {
        result = false;
    }
    if (FConverted) Row = FromDB(Row);
    return result;
}

// Index -2 asks QueryData and any other index asks CheckValue. Empty or null arguments pass
// without asking the host and clear Result. When the check fails, Result is left as it was.
bool TfrmBaseGene::ValidateValue(const QString& Table, const QString& Key, const QString& Kind, int Index, Variant& Result,
                                 const Variant& Args) {
#ifndef QLRP_EARLIER_EDITION
    // While CancelFocused() holds, the check is skipped and counts as passed, so leaving by the
    // cancel control is never blocked.
    if (CancelFocused()) return true;
#endif
    if (Args.isEmptyOrNull()) {
        Result = Variant();
        return true;
    }
    Variant r;
    const bool ok = HostQuery(Table, Key, Index == -2, r, Args);
    QString error;
    if (!ok) {
        // Only kinds E and W build a message. Kind "E" with host text T gives "E;000001;T", which
        // ShowMessageCode splits into type E, id 000001 and argument T, and shows. Other kinds
        // build nothing.
        if (Kind == QLatin1String("E") || Kind == QLatin1String("W")) {
            QString text;
            try {
                text = GetMessageText(QStringLiteral("I"), QStringLiteral("000008"));
            } catch (const std::exception&) {
            }
            error = (Kind == QLatin1String("E") ? QStringLiteral("E;000001;") : QStringLiteral("W;000004;")) + text;
        }
    } else if (r.isEmptyOrNull()) {
        Result = Variant();
    } else if (!r.isArray() || r.dimCount() != 1 || Index < r.lowBound(1) || Index > r.highBound(1)) {
        Result = r;
    } else {
        Result = r[Index];
    }
    // This runs on every path that asked the host. An empty code, as after a passed check, clears
    // the recorded messages.
    ShowMessageCode(error);
    return ok;
}

// Each value sits at a fixed position of the array given to F2GetData: positions 0 to 16, and 0 to
// 18 outside the earlier edition. Arguments and caption go through ToDB, and the window handle
// goes as a 64-bit integer. The rights flags and FBaseLimited set by ApplyRights travel here.
Variant TfrmBaseGene::LookupRequest(const QString& Table, const QString& Key, const Variant& Args, bool Multi,
                                    const QString& Caption) {
#ifdef QLRP_EARLIER_EDITION
    Variant r = Variant::array(0, 16);
#else
    Variant r = Variant::array(0, 18);
#endif
    r[0] = Table;
    r[1] = Key;
    r[2] = ToDB(Args);
    r[3] = Multi;
    r[4] = ToDB(Caption);
    r[5] = FCompanyID;
    r[6] = FDbName;
    r[7] = qint64(const_cast<TfrmBaseGene*>(this)->Handle());
    r[8] = 1;
    r[9] = false;
    r[10] = FProductID;
    r[11] = QString();
    r[12] = QString();
    r[13] = QString();
    r[14] = FBaseLimited;
    r[15] = FPowerFlag8;
    r[16] = FPowerFlag7;
#ifndef QLRP_EARLIER_EDITION
    r[17] = FHostObject;
    r[18] = FUserID;
#endif
    return r;
}

void TfrmBaseGene::OpenLookupWindow(const QString& Table, const QString& Key, Variant& Result, bool Multi,
                                    const QString& Caption, const Variant& Args) {
    // Without a lookup window the answer is empty and nothing is logged. A failing call is logged
    // with the table and key.
    DispatchPtr window = FF2Window.toDispatch();
    if (!window) {
        Result = Variant();
        return;
    }
    try {
        Variant r = window->callv(QStringLiteral("F2GetData"), LookupRequest(Table, Key, Args, Multi, Caption));
        Result = FConverted ? FromDB(r) : r;
    } catch (const std::exception& e) {
        Result = Variant();
        hostCallFailed(e, QStringLiteral("OpenLookupWindow %1 %2").arg(Table, Key));
    }
}

void TfrmBaseGene::SelectPanelLookup(QObject* Control, const QString& Table, bool AllColumns, const QString& Caption,
                                     const Variant& Args, const QString& Key) {
    TSelectPanel* panel = nullptr;
    // The search starts at Control itself and climbs its parents. Control must lie inside a panel
    // but not be the panel, otherwise the error dialog below shows.
    for (QObject* p = Control; p && !panel; p = p->parent()) panel = qobject_cast<TSelectPanel*>(p);
    if (!panel || Control == panel) {
        ShowMessageDlg(LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sBBM"),
                                QStringLiteral("同学, 你吗帮帮忙, 这个 Procedure 是专门给TSelectPanel元件用的!")),
                       mtError, TMsgDlgButtons(mbOK));
        return;
    }
    auto rowValues = [&](const Variant& row) {
        QStringList cols;
        if (row.isArray() && row.dimCount() == 1) {
            for (int i = row.lowBound(1); i <= row.highBound(1); ++i) {
                // Unless AllColumns is set, only offsets 0 to 3 from the low bound are kept: a
                // six-column row gives its first four. A row that is not an array gives one
                // column.
                if (!AllColumns && i - row.lowBound(1) > 3) break;
                cols.append(row[i].toString());
            }
        } else {
            cols.append(row.toString());
        }
        return cols;
    };
    Variant r;
    // A click in the panel's list view, or inside it, opens the window for many rows and adds one
    // list item per returned row.
    const bool isList = Control == panel->ListView() || panel->ListView()->isAncestorOf(qobject_cast<QWidget*>(Control));
    if (isList) {
        OpenLookupWindow(Table, Key, r, true, Caption, Args);
        if (!r.isArray() || r.dimCount() != 1) return;
        for (int i = r.lowBound(1); i <= r.highBound(1); ++i) {
            QStringList cols = rowValues(r[i]);
            // With the discard setting, all columns of a row become one column joined by the
            // discard text.
            if (panel->GetUseDiscard()) cols = QStringList{cols.join(panel->GetDiscard())};
            panel->ListView()->AddListItem(cols);
        }
        return;
    }
    // Only the two bounds take a looked-up code: the range switch and the list's
    // buttons have nothing to put an answer into, so no window opens for them.
    auto* edit = qobject_cast<TOrbMaskEdit*>(Control);
    if (!edit || (edit != panel->BeginEdit() && edit != panel->EndEdit())) return;
    OpenLookupWindow(Table, Key, r, false, Caption, Args);
    if (r.isEmptyOrNull()) return;
    QString text;
    if (panel->GetUseDiscard()) {
        // With the discard setting, the first row (or the whole answer when it is no list) is
        // joined: row {"A01","Steel"} with "-" gives "A01-Steel". Without the setting, only the
        // first column of the first row is written.
        const Variant first = r.isArray() && r.dimCount() == 1 && r.elementCount() > 0 ? r[r.lowBound(1)] : r;
        text = rowValues(first).join(panel->GetDiscard());
    } else if (r.isArray() && r.dimCount() == 1 && r.elementCount() > 0) {
        const Variant& first = r[r.lowBound(1)];
        text = first.isArray() && first.dimCount() == 1 && first.elementCount() > 0 ? first[first.lowBound(1)].toString()
                                                                                  : first.toString();
    } else {
        text = r.toString();
    }
    edit->SetText(text);
}

// Result is cleared first, so it stays empty without a lookup window. Only an eight-character Text
// is offered as the start date; anything else offers today as yyyyMMdd. The first argument is true
// for styles 4 and 5.
void TfrmBaseGene::PickDate(const QString& Text, QString& Result, bool YearMonth) {
    Result.clear();
    DispatchPtr window = FF2Window.toDispatch();
    if (!window) return;
    const QString d = Text.size() == 8 ? Text : QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QString r;
    try {
        r = window->callv(QStringLiteral("ShowInputDay"), Variant::arrayOf({FDateStyle > 3, d, FDbName})).toString().trimmed();
    } catch (const std::exception&) {
        r.clear();
    }
    // An empty answer, whether the window failed or gave nothing back, returns Text unchanged.
    // Otherwise the yyyyMMdd answer is written in the user's style and separator, or as year and
    // month only when YearMonth is set.
    if (r.isEmpty()) {
        Result = Text;
        return;
    }
    const double date = YmdToDate(r);
    Result = YearMonth ? FormatYearMonthByStyle(FDateStyle, FDateSeparator, date)
                       : FormatDateByStyle(FDateStyle, FDateSeparator, date);
}

// The phrase is asked for by user, database and window handle. An empty phrase, a missing window
// or a failing call leaves the control's text untouched; only the failure is logged.
void TfrmBaseGene::FillPhrase(QObject* Control) {
    DispatchPtr window = FF2Window.toDispatch();
    if (!window || !Control) return;
    QString p;
    try {
        p = window->callv(QStringLiteral("GetPhrase"), FUserID, FDbName, qint64(Handle())).toString();
        if (FConverted) p = FromDB(p).toString();
    } catch (const std::exception& e) {
        hostCallFailed(e, QStringLiteral("FillPhrase"));
        return;
    }
    if (!p.isEmpty()) SetPropValueByName(Control, QStringLiteral("Text"), p);
}

void TfrmBaseGene::ApplyRights(const Variant& Packet) {
    auto element = [&Packet](int i) -> Variant {
        // A missing element, or a packet that is no one-dimensional array, reads as an empty
        // variant, so a short packet gives empty texts and false flags.
        if (!Packet.isArray() || Packet.dimCount() != 1 || i < Packet.lowBound(1) || i > Packet.highBound(1)) return {};
        return Packet[i];
    };
    const QStringList tokens = element(1).toString().split(QLatin1Char(','));
    FPowerTokens.clear();
    // The comma-separated element 1 is cut or padded to exactly six tokens, so the fixed indexes
    // below always exist.
    for (int i = 0; i < 6; ++i) FPowerTokens.append(i < tokens.size() ? tokens.at(i) : QString());
    FPowerFlag2 = FPowerTokens.at(1) == QLatin1String("Y");
    FPowerFlag3 = FPowerTokens.at(2) == QLatin1String("Y");
    FPowerItem2 = element(2).toString();
    FPowerItem3 = element(3).toString();
    const QString t4 = FPowerTokens.at(3);
    // Token 3 "YYYYYYNY" gives FPowerFlag7 false (its seventh character is "N") and FPowerFlag8
    // true. A token shorter than seven or eight characters gives false.
    FPowerFlag7 = t4.size() >= 7 && t4.at(6) != QLatin1Char('N');
    FPowerFlag8 = t4.size() >= 8 && t4.at(7) != QLatin1Char('N');
    FBaseLimited = JoinCountedArray(element(4).toString(), element(5));
    AfterRightsApplied();
}
