/*
 * The base option dialog for report programs. It takes its context from a host (user, company,
 * database, host window), works out the program code from the library file name, looks the program
 * up to get its name, and connects to the application server. From that context it builds the job
 * parameters a run sends: environment, condition texts and condition values. FormCreate prepares
 * the form. InitializeFromHost runs ConnectHostServices, which runs DefineProgram and then
 * SetProgramCode. A process-wide event filter records the last focused control, and the key
 * handlers route Enter, Escape, F1, F2 and page switching.
 */
#include "plugin/framework/basegene.h"

#include "core/oledate.h"
#include "dataaccess/socketconnection.h"
#include "libs/velbry/velbry.h"
#include "plugin/controls/dblabel.h"
#include "plugin/controls/extpage.h"
#include "plugin/controls/glyphs.h"
#include "plugin/controls/gspdbtn.h"
#include "plugin/controls/qmradiogroup.h"
#include "plugin/controls/selectpnl.h"
#include "plugin/language/codeconverter.h"
#include "runtime/drovaneini.h"
#include "runtime/separators.h"
#include "vcl/propbyname.h"
#include "vcl/buttons.h"
#include "vcl/listview.h"
#include "vcl/pagecontrol.h"
#include "vcl/toolbar.h"
#include "vcl/grids.h"
#include "vcl/imglist.h"
#include "vcl/mask.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QUrl>

using namespace qlrp;
using namespace qlrp::vcl;

namespace {

// Walks up the parent chain from c and stops at the first form, so a control nested in a selection
// panel counts as that panel. panel may be null when only the yes/no answer is needed.
bool isSelectPanelPart(QObject* c, TSelectPanel** panel) {
    for (QObject* p = c; p; p = p->parent()) {
        if (auto* sp = qobject_cast<TSelectPanel*>(p)) {
            if (panel) *panel = sp;
            return true;
        }
        if (qobject_cast<TForm*>(p)) break;
    }
    return false;
}

// Picture `id` of the glyph library centred on a square of `size`, the rest in the
// picture's transparent colour, added to `list` with that colour see-through.
void addGlyph(TImageList* list, int id, int size) {
    // A null list adds nothing and caches nothing.
    if (!list) return;
    // Every dialog fills its lists with the same few tiles: each is made once per process.
    static QHash<QPair<int, int>, QImage> tiles;
    // The cache key is (picture id, tile size). Failed builds are stored as null images as well,
    // so a missing picture is not tried again.
    auto it = tiles.constFind({id, size});
    if (it == tiles.constEnd()) {
        const QImage picture = controls::LibraryPicture(id);
        QImage made;
        // The size is kept to 1..1024 and the picture must have rows. Otherwise `made` stays null
        // and the caller's list gets no entry, so later ids in that list land one index lower.
        if (!picture.isNull() && picture.height() > 0 && size > 0 && size <= 1024) {
            // Only the picture's first height×height square is drawn, so a wide strip gives its
            // leftmost square.
            const int side = picture.height();
            // The bottom-left pixel gives the colour that counts as transparent, and the tile's
            // border is filled with it.
            const QColor transparent = picture.pixelColor(0, side - 1);
            QImage tile(size, size, QImage::Format_RGB32);
            tile.fill(transparent);
            QPainter p(&tile);
            // The square is centred: a side of 12 on a 16 tile is drawn at (2,2). A picture larger
            // than the tile gets a negative offset, which crops its edges evenly.
            p.drawImage(QPoint((size - side) / 2, (size - side) / 2), picture, QRect(0, 0, side, side));
            p.end();
            // Masking makes the transparent colour see-through. ARGB32 keeps that alpha for the
            // image list.
            made = MaskedPixmap(tile, transparent).toImage().convertToFormat(QImage::Format_ARGB32);
        }
        it = tiles.insert({id, size}, made);
    }
    if (!it->isNull()) list->Add(*it);
}

}  // namespace

// Each handler is published by name so that the form description and MethodAddress can resolve it.
// FormCreate and ToolButton1Click look handlers up through these same names.
TfrmBaseGene::TfrmBaseGene(QObject* owner) : TQMForm(owner), m_session(std::make_unique<framework::ServerSession>()) {
    PublishMethod(QStringLiteral("FormDestroy"), &TfrmBaseGene::FormDestroy);
    PublishMethod(QStringLiteral("FormClose"), &TfrmBaseGene::FormClose);
    PublishMethod(QStringLiteral("FormKeyDown"), &TfrmBaseGene::FormKeyDown);
    PublishMethod(QStringLiteral("FormKeyPress"), &TfrmBaseGene::FormKeyPress);
    PublishMethod(QStringLiteral("FormResize"), &TfrmBaseGene::FormResize);
    PublishMethod(QStringLiteral("btnOkClick"), &TfrmBaseGene::btnOkClick);
    PublishMethod(QStringLiteral("btnCancelClick"), &TfrmBaseGene::btnCancelClick);
    PublishMethod(QStringLiteral("btnInsertClick"), &TfrmBaseGene::btnInsertClick);
    PublishMethod(QStringLiteral("btnOpenClick"), &TfrmBaseGene::btnOpenClick);
    PublishMethod(QStringLiteral("btnDeleteClick"), &TfrmBaseGene::btnDeleteClick);
    PublishMethod(QStringLiteral("lstConditionEdited"), &TfrmBaseGene::lstConditionEdited);
    PublishMethod(QStringLiteral("lstConditionKeyDown"), &TfrmBaseGene::lstConditionKeyDown);
    PublishMethod(QStringLiteral("pgOptionChange"), &TfrmBaseGene::pgOptionChange);
    PublishMethod(QStringLiteral("pgOptionChanging"), &TfrmBaseGene::pgOptionChanging);
    PublishMethod(QStringLiteral("tsOption2Show"), &TfrmBaseGene::tsOption2Show);
    PublishMethod(QStringLiteral("ToolButton1Click"), &TfrmBaseGene::ToolButton1Click);
    PublishMethod(QStringLiteral("ViewIconExecute"), &TfrmBaseGene::ViewIconExecute);
    PublishMethod(QStringLiteral("ViewSmallIconExecute"), &TfrmBaseGene::ViewSmallIconExecute);
    PublishMethod(QStringLiteral("ViewListExecute"), &TfrmBaseGene::ViewListExecute);
    PublishMethod(QStringLiteral("ViewReportExecute"), &TfrmBaseGene::ViewReportExecute);
    PublishMethod(QStringLiteral("DateFieldEnter"), &TfrmBaseGene::DateFieldEnter);
    PublishMethod(QStringLiteral("DateFieldExit"), &TfrmBaseGene::DateFieldExit);
    PublishMethod(QStringLiteral("RequiredExit"), &TfrmBaseGene::RequiredExit);
    // The form watches focus changes to know where to return after an error dialog.
    qApp->installEventFilter(this);
}

// The filter is removed before teardown so that focus events stop reaching a form being destroyed.
// The qApp check covers destruction after the application object is gone.
TfrmBaseGene::~TfrmBaseGene() {
    if (qApp) qApp->removeEventFilter(this);
    DoDestroy();
}

// ---- Components ---------------------------------------------------------------------------

TPageControl* TfrmBaseGene::pgOption() const { return FindComponent<TPageControl>(QStringLiteral("pgOption")); }
// Each accessor looks its component up by name on every call and returns null when the form has
// none, so every caller checks the result.
TTabSheet* TfrmBaseGene::tsOption1() const { return FindComponent<TTabSheet>(QStringLiteral("tsOption1")); }
TTabSheet* TfrmBaseGene::tsOption2() const { return FindComponent<TTabSheet>(QStringLiteral("tsOption2")); }
TMaskEdit* TfrmBaseGene::edPrintDate() const { return FindComponent<TMaskEdit>(QStringLiteral("edPrintDate")); }
TLabel* TfrmBaseGene::lblToday() const { return FindComponent<TLabel>(QStringLiteral("lblToday")); }
TBitBtn* TfrmBaseGene::btnOk() const { return FindComponent<TBitBtn>(QStringLiteral("btnOk")); }
TBitBtn* TfrmBaseGene::btnCancel() const { return FindComponent<TBitBtn>(QStringLiteral("btnCancel")); }
TListView* TfrmBaseGene::lstCondition() const { return FindComponent<TListView>(QStringLiteral("lstCondition")); }

// True only when the cancel button exists and is the active control.
bool TfrmBaseGene::CancelFocused() const {
    TBitBtn* c = btnCancel();
    return c && GetActiveControl() == c;
}

// ---- Creation and destruction -----------------------------------------------------------------

void TfrmBaseGene::FormCreate(QObject* Sender) {
    // The base form's creation runs first; everything below resets this form's own state on top of
    // it.
    TQMForm::FormCreate(Sender);
    // The date separator of a Big5 system is a desktop setting the platform handles
    // itself here. Hints stay until the mouse leaves: the condition hints are long.
    Application().HintHidePause = 500000;
    FFormVersion = QStringLiteral("870401-0.00.00");
    FCompanyID.clear();
    FProgramCode.clear();
    FProgramName.clear();
    FRequiredFields.clear();
    FDateFields.clear();
    FYearMonthFields.clear();
    // These bind to the methods published in the constructor; the names must match exactly.
    SetOnDateFieldEnter(MethodAddress(QStringLiteral("DateFieldEnter")));
    SetOnDateFieldExit(MethodAddress(QStringLiteral("DateFieldExit")));
    SetOnRequiredExit(MethodAddress(QStringLiteral("RequiredExit")));
    // The form itself is the fallback focus target until the event filter sees a real control gain
    // focus.
    FEditError = false;
    FSystemPageArranged = false;
    FLastFocused = this;
    FInPageChange = false;
    FShowDoneMessage = true;
#ifndef QLRP_EARLIER_EDITION
    HookDatasetTexts();
#endif
    FillImageLists();
    FDynamicDates = std::make_unique<QStringList>();
    // For every component with a string ImeName property, the value is cleared, and every F2
    // lookup button is made flat.
    for (int i = 0; i < ComponentCount(); ++i) {
        QObject* c = Components(i);
        if (c && GetPropKind(c, QStringLiteral("ImeName")) == PropKind::String)
            SetStrPropByName(c, QStringLiteral("ImeName"), QString());
        if (auto* f2 = qobject_cast<TF2Button*>(c)) f2->SetFlat(true);
    }
}

void TfrmBaseGene::FillImageLists() {
    // ImageList1 serves the tool bar (images 1 to 4), the scheme list's small icons
    // (image 0) and the OK menu of the option form (5 close, 6 stay open); ImageList2 the
    // large scheme icon. The pictures are the glyph library's,
    // as every other button of the dialogs.
    using namespace qlrp::velbry;
    // Only empty lists are filled, so a second call or a list that already has images keeps its
    // content and its indices.
    if (auto* small = FindComponent<TImageList>(QStringLiteral("ImageList1")); small && small->Count() == 0)
        for (int id : {int(kScheme), int(kSave), int(kOpen), int(kDelete), int(kViewIcons), int(kOkClose), int(kOkStay)})
            addGlyph(small, id, small->GetWidth());
    if (auto* large = FindComponent<TImageList>(QStringLiteral("ImageList2")); large && large->Count() == 0)
        addGlyph(large, kScheme, large->GetWidth());
    // The tool bar and the list took their image lists while these were still empty;
    // handing the lists over again makes them show the pictures.
    if (auto* bar = FindComponent<TToolBar>(QStringLiteral("ToolBar1"))) bar->SetImages(bar->GetImages());
    if (TListView* lv = lstCondition()) {
        lv->SetLargeImages(lv->GetLargeImages());
        lv->SetSmallImages(lv->GetSmallImages());
    }
}

// Params[0] is the close action; caFree makes the form free itself once closed.
void TfrmBaseGene::FormClose(QObject*, VariantList& Params) {
    if (!Params.isEmpty()) Params[0] = int(caFree);
}

// Drops everything InitializeFromHost built, so nothing held by the form outlives the dialog.
void TfrmBaseGene::FormDestroy(QObject*) {
    FPageEndControls.clear();
    FSysInfo.reset();
    FColorList.clear();
    FSavedEvents.clear();
    FSavedClicks.clear();
    FF2Window = Variant();
    FValidator = Variant();
    FCounter = Variant();
    // The in-process server belongs to this dialog only through the connection; a
    // socket is closed so the server frees its session at once.
    if (!FLocalServer) MainMidas()->Close();
    // The server and host references are released after the connection is handled, in this order.
    FAppServer = Variant();
    FHostObject = Variant();
    FDynamicDates.reset();
}

void TfrmBaseGene::HookDatasetTexts() {
    // The option frame itself holds no datasets whose texts need converting; forms that
    // add client datasets convert them when they fill them.
}

// ---- Program identity ---------------------------------------------------------------------------

void TfrmBaseGene::SetLibraryFileName(const QString& FileName) {
    // A library waits for its host to call InitializeFromHost; only an executable start
    // initializes itself here.
    FLibraryFileName = FileName;
    if (IsLibraryFile()) return;
    // Started inside an executable: the form plays its own host. It passes all five
    // parameters (no host window, nothing reserved): with only three it would report a
    // missing parameter and close itself at once, and the stand-alone start could never
    // be used.
    InitializeFromHost(Variant::arrayOf(
        {QStringLiteral("796"), QStringLiteral("REVevi60"), QStringLiteral("REVevi60"), 0, Variant()}));
}

// The suffix compare ignores case, so ".DLL" and ".So" both count. A name without a suffix is an
// executable start.
bool TfrmBaseGene::IsLibraryFile() const {
    // The original is a ".dll"; here the library is a ".so".
    const QString ext = QFileInfo(FLibraryFileName).suffix();
    return ext.compare(QLatin1String("dll"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("so"), Qt::CaseInsensitive) == 0;
}

// The code is the file name minus its extension and one trailing character for a library, or two
// for an executable. "ABCR01X.so" is 10 long with ext 3, giving 10-3-1 = 6 and so "ABCR01". The
// result is never cut below six characters; a shorter name is returned whole.
QString TfrmBaseGene::ProgramCodeFromFileName() const {
    const QString name = QFileInfo(FLibraryFileName).fileName();
    const QString suffix = QFileInfo(FLibraryFileName).suffix();
    const int ext = suffix.isEmpty() ? 0 : int(suffix.size()) + 1;
    int n = int(name.size()) - ext - (IsLibraryFile() ? 1 : 2);
    n = std::max(n, 6);
    return name.left(n);
}

void TfrmBaseGene::SetProgramCode(const QString& Code) {
    // The code is stored upper-case, and the server class name is derived from it.
    FProgramCode = Code.toUpper();
    FServerClassName = FProgramCode + QStringLiteral("S.Class1");
    try {
        Variant row;
        // The first element of the returned row is the program name. A fifth element equal to "Y"
        // turns logging on, and an eighth element replaces the name when the interface code page
        // is 437.
        if (HostQuery(QStringLiteral("ADMMB"), QStringLiteral("01"), false, row, Variant::arrayOf({FProgramCode}))) {
            FProgramName = row.isArray() ? row[row.lowBound(1)].toString() : row.toString();
            // The bound difference of at least 4 means the row has five or more elements.
            FWantLog = row.isArray() && row.highBound(1) - row.lowBound(1) >= 4 &&
                       row[row.lowBound(1) + 4].toString() == QLatin1String("Y");
            if (row.isArray() && row.elementCount() > 7 && GetUICodePage() == QLatin1String("437"))
                FProgramName = row[row.lowBound(1) + 7].toString();
        } else {
            // A query that finds nothing empties the name but leaves FWantLog as it was.
            FProgramName.clear();
        }
    } catch (const std::exception&) {
        // If the lookup throws, the program code stands in for the name and logging is off.
        FProgramName = FProgramCode;
        FWantLog = false;
    }
    // The title starts as the name; SetTitle can later extend it.
    FProgramTitle = FProgramName;
}

// An executable start gets a language-table text appended to the title. The caption is then
// "title[company]".
void TfrmBaseGene::SetTitle(const QString& Title) {
    FProgramTitle = Title;
    if (!IsLibraryFile())
        FProgramTitle += LangText(QStringLiteral("TfrmBaseGene"), QStringLiteral("sExeVer"),
                                  QStringLiteral("[您现在运行的是Exe版本!]"));
    SetCaption(FProgramTitle + QLatin1Char('[') + FCompanyName + QLatin1Char(']'));
}

void TfrmBaseGene::SetConditionCount(int Count) {
    // The base count is added only while it is not below the current count. With a base of 1 and a
    // current count of 0, SetConditionCount(0) gives 1, the print date alone. With a current count
    // of 5, only Count is kept.
    FConditionCount = Count + (FBaseConditionCount >= FConditionCount ? FBaseConditionCount : 0);
}

// The nine environment entries here match what FillEnvironment writes at indices 1..9. The program
// code must be set before the condition count is.
void TfrmBaseGene::DefineProgram() {
    SetDateFields(QStringLiteral("edPrintDate"));
    FProgramKind = QStringLiteral("R");
    FEnvCount = 9;
    FHostServices = 0;
    SetProgramCode(ProgramCodeFromFileName());
    SetConditionCount(0);
}

// ---- Host context -------------------------------------------------------------------------------

void TfrmBaseGene::ConnectHostServices() {
    SaveColors(this);
    ConnectHostObjects();
    FVersionType = 0;
    if (DispatchPtr host = FHostObject.toDispatch()) {
        try {
            FVersionType = host->get(QStringLiteral("VersionType")).toInt();
        } catch (const std::exception&) {
        }
    }
    try {
        DispatchPtr host = FHostObject.toDispatch();
        if (!host) throw AutomationError(QStringLiteral("no host object"));
        FProductID = host->get(QStringLiteral("ProductID")).toInt();
    } catch (const std::exception&) {
        FProductID = 3;
    }
    // DefineProgram runs before the lookup window is connected, so the program code is known by
    // then.
    DefineProgram();
    ConnectLookupWindow();
}

bool TfrmBaseGene::InitializeFromHost(const Variant& Params) {
    // Runs only while no company is set. Once a company has been read, further calls return false
    // and change nothing.
    if (!FCompanyID.isEmpty()) return false;
    bool result = true;
    try {
        FSysInfo = std::make_unique<QStringList>();
        FPageEndControls.clear();
        FColorList.clear();
        FSavedEvents.clear();
        FSavedClicks.clear();
        FF2Window = Variant();
        FValidator = Variant();
        FCounter = Variant();
        // A base count of 1 reserves the last condition for the print date.
        FBaseConditionCount = 1;
        AddPlainError(QString());
        if (TMaskEdit* pd = edPrintDate()) pd->SetText(QString());
        FHostData = Variant::null();
        FHostDataIsStandard = true;
        FAutoRun = false;
        // high is -1 unless Params is a one-dimensional array, which makes every element read
        // below optional.
        const int high = Params.isArray() && Params.dimCount() == 1 ? Params.highBound(1) : -1;
        // Element 3 is the host window handle; 0 means none, and RepaintHostWindow then does
        // nothing.
        FHostWindow = high >= 3 ? qintptr(Params[3].toInt64()) : 0;
        // A host that passes fewer than five parameters gets the dialog closed again, but
        // the initialization goes on so that the host still finds its context on the form.
        bool closing = false;
        if (high >= 4) {
            FHostParam4 = Params[4];
        } else {
            ShowMessageCode(QStringLiteral("E;000038"));
            PostMessage(this, WM_CLOSE);
            closing = true;
        }
        // The form stays hidden during initialization.
        SetVisible(false);
        // Elements 0..2 together: the first that cannot be read leaves it and the rest empty.
        try {
            if (high < 0) throw VariantError("no parameters");
            FUserID = Params[0].toString();
            if (high < 1) throw VariantError("no company");
            FCompanyID = Params[1].toString();
            if (high < 2) throw VariantError("no database");
            FDbName = Params[2].toString();
        } catch (const std::exception&) {
        }
        // Host services, and with them the program code, are set up even for a dialog that is
        // already closing.
        ConnectHostServices();
        // The form's name, from its fourth character for three characters, must match the first
        // three of the program code, ignoring case. A name "frmXYZ" yields "XYZ".
        const QString own = GetName().mid(3, 3);
        if (own.compare(FProgramCode.left(3), Qt::CaseInsensitive) != 0) {
            ShowMessageCode(QStringLiteral("E;000036"));
            PostMessage(this, WM_CLOSE);
            // A mismatch still returns true: the dialog closes itself instead of reporting a
            // failed start.
            return true;
        }
        // A dialog already closing itself does not connect: the recorded "E;000038" would
        // only come back as a connection error and turn a closing dialog into a failed
        // start for the host, which is told 0 for a missing parameter.
        if (closing) return true;
        // The connection is closed before it is configured again, so no earlier address stays in
        // use.
        MainMidas()->Close();
        bool ok = ConfigureConnection(MainMidas());
        if (ok) {
            PrepareConnection(MainMidas());
            // Without a server name no connection is attempted and ok stays true.
            if (!MainMidas()->ServerName.isEmpty()) ok = ConnectServer();
        }
        // Any failure in configuration or connection shows one message, closes the dialog and
        // returns false.
        if (!ok) {
            ShowMessageCode(QStringLiteral("E;000006"));
            PostMessage(this, WM_CLOSE);
            result = false;
        }
    } catch (const std::exception& e) {
        // Any exception during initialization is recorded as a plain error and reported as a
        // failed start.
        AddPlainError(QString::fromUtf8(e.what()));
        result = false;
    }
    return result;
}

bool TfrmBaseGene::ConfigureConnection(TSocketConnection* Connection) {
    try {
        Connection->Close();
        QString error;
        {
            // The settings object lives only in this block and is released before any message is
            // shown.
            TDrovaneIniC ini;
            ini.LoadSettings();
            // Pending message codes stop the configuration; they are shown and the result is
            // false.
            if (!FMessageCodes.isEmpty()) {
                error = FMessageCodes;
            } else if (ini.ServerHosts.isArray() && ini.ServerHosts.dimCount() == 2 &&
                       ini.ServerHosts.bounds(2).count() > 0) {
                // The server table's first column holds the address in its first row and the port
                // in its second.
                const int col = ini.ServerHosts.lowBound(2);
                Connection->Address = ini.ServerHosts.at(ini.ServerHosts.lowBound(1), col).toString();
                Connection->Port = ini.ServerHosts.at(ini.ServerHosts.lowBound(1) + 1, col).toInt();
                Connection->ReadTlsSettings(ini.IniFileName);
            }
        }
        if (!error.isEmpty()) ShowMessageCode(error);
        // Without a usable host table the connection keeps its settings and the result is still
        // true.
        return error.isEmpty();
    } catch (const std::exception& e) {
        AddPlainError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TfrmBaseGene::PrepareConnection(TSocketConnection*) {}

bool TfrmBaseGene::ConnectServer() {
    try {
        // FAppServer is emptied first, so a failed Open leaves no stale server.
        FAppServer = Variant();
        // Whether the server is local is recorded before Open; FormDestroy uses it to decide
        // whether to close the socket.
        FLocalServer = m_session->IsLocal();
        FAppServer = m_session->Open();
        return true;
    } catch (const std::exception& e) {
        AddPlainError(QString::fromUtf8(e.what()));
        return false;
    }
}

// ---- Host data packets --------------------------------------------------------------------------

void TfrmBaseGene::ApplyHostData(const Variant& Packet) {
    // Element 1 of the packet is stored as host data even when it turns out to be unusable below.
    const Variant& x = Packet.at(1);
    FHostData = x;
    if (x.isEmptyOrNull() || !x.isArray() || x.dimCount() != 1 || x.elementCount() < 1) return;
    const int low = x.lowBound(1);
    // The first element is the action. Only 0 or 1 keep the done message.
    const int action = x[low].toInt();
    FShowDoneMessage = action == 0 || action == 1;
    bool loaded = false;
    bool autoRun = false;
    if (x.highBound(1) >= low + 1) {
        // The second element is a pair: whether the data is standard, and the data itself.
        const Variant& pair = x[low + 1];
        if (pair.isArray() && pair.dimCount() == 1 && pair.elementCount() >= 2) {
            const int pl = pair.lowBound(1);
            FHostDataIsStandard = pair[pl].toBool();
            const Variant& data = pair[pl + 1];
            if (data.isEmptyOrNull() || !data.isArray()) loaded = false;
            else if (FHostDataIsStandard) loaded = CheckHostValues(data);
            else loaded = LoadHostData(data);
            // Auto-run needs loaded data and a non-zero action.
            autoRun = loaded && action != 0;
            FAutoRun = autoRun;
        }
    }
    // Text conversion happens once. On code page 950 the title is converted along with it.
    if (!FConverted) {
        ConvertOnce();
        if (GetSystemCodePage() == QLatin1String("950"))
            if (TCodeConverter* c = QmConverter()) SetTitle(c->GBToBig5(FProgramTitle));
    }
    // Action 3 or above with loaded data goes to HostCommand and does not click OK. Action 1 or 2
    // with loaded data clicks OK, and action 0 only loads.
    if (action > 2 && loaded) HostCommand(action);
    else if (autoRun)
        if (TBitBtn* ok = btnOk()) ok->Click();
}

// Data's first element lists entries whose element 1 names a component. A component counts when it
// is a selection panel, a combo box, or has ItemIndex, Checked, Text or Lines.
bool TfrmBaseGene::CheckHostValues(const Variant& Data) {
    bool result = false;
    try {
        if (!Data.isArray() || Data.dimCount() != 1 || Data.elementCount() < 1) throw VariantError("no names");
        const Variant& names = Data[Data.lowBound(1)];
        if (!names.isArray() || names.dimCount() != 1) throw VariantError("names are no array");
        for (int i = names.lowBound(1); i <= names.highBound(1); ++i) {
            const Variant& entry = names[i];
            const QString name = entry.isArray() && entry.dimCount() == 1 && entry.highBound(1) >= 1 ? entry[1].toString() : QString();
            QObject* c = name.isEmpty() ? nullptr : FindComponent(name);
            // result is reassigned for each entry, so the value returned is the last entry's. An
            // empty list returns false.
            result = c && (qobject_cast<TSelectPanel*>(c) || qobject_cast<TComboBox*>(c) ||
                           HasPropByName(c, QStringLiteral("ItemIndex")) || HasPropByName(c, QStringLiteral("Checked")) ||
                           HasPropByName(c, QStringLiteral("Text")) || HasPropByName(c, QStringLiteral("Lines")));
        }
    } catch (const std::exception&) {
        result = false;
    }
    // Any false result, including one caused by a thrown error, shows a warning before returning.
    if (!result) ShowMessageCode(QStringLiteral("W;000014"));
    return result;
}

// Non-standard host data is never loaded here, so it never auto-runs. HostCommand accepts every
// action.
bool TfrmBaseGene::LoadHostData(const Variant&) { return false; }
bool TfrmBaseGene::HostCommand(int) { return true; }

// ---- Showing, pages and list styles ---------------------------------------------------------------

void TfrmBaseGene::FormShow(QObject* Sender) {
    TQMForm::FormShow(Sender);
    SetCaption(FProgramTitle + QLatin1Char('[') + FCompanyName + QLatin1Char(']'));
    if (TPageControl* pg = pgOption()) {
        if (pg->PageCount() > 0) pg->SetActivePageIndex(0);
        pgOptionChange(pg);
    }
    ConvertOnce();
    SetupSchemeColumns();
    RefreshSchemeList();
}

// Tab orders are tried from 0 upward, and for each order the last child with that order is taken.
// A disabled control is skipped. The first order number held by no child ends the search without
// focusing anything.
void TfrmBaseGene::FocusFirstOnPage() {
    TPageControl* pg = pgOption();
    TTabSheet* page = pg ? pg->ActivePage() : nullptr;
    if (!page) return;
    const QList<WinControl*> children = page->TabList();
    for (int order = 0;; ++order) {
        WinControl* found = nullptr;
        for (WinControl* w : children)
            if (w->GetTabOrder() == order) found = w;
        if (!found) return;
        if (!found->GetEnabled()) continue;
        // Through the form, so that a form still being shown focuses it once visible;
        // the designed active control must not take the focus back afterwards.
        SetActiveControl(nullptr);
        // A selection panel is entered through its begin edit in range mode and through its list
        // otherwise.
        if (auto* sp = qobject_cast<TSelectPanel*>(found->self())) {
            SetActiveControl(sp->IsRangeMode() ? static_cast<QObject*>(sp->BeginEdit()) : sp->ListView());
        } else {
            SetActiveControl(found->self());
        }
        return;
    }
}

void TfrmBaseGene::pgOptionChange(QObject*) { FocusFirstOnPage(); }

// The active control's OnExit handler runs while FInPageChange is set. The page may change only if
// no edit error has been recorded.
void TfrmBaseGene::pgOptionChanging(QObject*, VariantList& Params) {
    FInPageChange = true;
    QObject* active = GetActiveControl();
    if (active && active != this) {
        RunExitHandler(active, QStringLiteral("OnExit"));
    }
    FInPageChange = false;
    if (!Params.isEmpty()) Params[0] = !FEditError;
}

// The system page is laid out once, on its first showing.
void TfrmBaseGene::tsOption2Show(QObject*) {
    if (FSystemPageArranged) return;
    ArrangeSystemPage();
    FSystemPageArranged = true;
}

// The form is grown to at least 315×110. The label is autosized at (8,12), the date edit placed at
// (60,8) with width 85, and the F2 button aligns itself.
void TfrmBaseGene::ArrangeSystemPage() {
    if (TTabSheet* ts = tsOption2()) {
        SetPropValueByName(ts, QStringLiteral("ParentFont"), true);
    }
    if (GetHeight() < 110) SetHeight(110);
    if (GetWidth() < 315) SetWidth(315);
    if (auto* l = qobject_cast<TDBLabel*>(lblToday())) {
        l->SetAutoSize(true);
        l->SetBounds(8, 12, l->GetWidth(), l->GetHeight());
    }
    if (TMaskEdit* e = edPrintDate()) e->SetBounds(60, 8, 85, e->GetHeight());
    if (auto* b = FindComponent<TF2Button>(QStringLiteral("btnPrintDate"))) b->Align();
}

void TfrmBaseGene::SwitchPage(bool forward) {
    if (TPageControl* pg = pgOption()) pg->SelectNextPage(forward);
}

namespace {
// The style switch is wrapped in an update block so the items are redrawn once. Then the matching
// menu item is checked.
void setViewStyle(TfrmBaseGene* f, TViewStyle style, const char* item) {
    if (TListView* lv = f->lstCondition()) {
        auto* items = qobject_cast<TListItems*>(lv->GetItems());
        if (items) items->BeginUpdate();
        lv->SetViewStyle(style);
        if (items) items->EndUpdate();
    }
    if (auto* mi = f->FindComponent<TMenuItem>(QString::fromLatin1(item))) mi->SetChecked(true);
}
}  // namespace

void TfrmBaseGene::ViewIconExecute(QObject*) { setViewStyle(this, vsIcon, "N7"); }
void TfrmBaseGene::ViewSmallIconExecute(QObject*) { setViewStyle(this, vsSmallIcon, "N8"); }
void TfrmBaseGene::ViewListExecute(QObject*) { setViewStyle(this, vsList, "N9"); }
void TfrmBaseGene::ViewReportExecute(QObject*) { setViewStyle(this, vsReport, "N10"); }

void TfrmBaseGene::ToolButton1Click(QObject* Sender) {
    static const char* const kStyles[] = {"ViewIcon", "ViewSmallIcon", "ViewList", "ViewReport"};
    Component* button = AsComponent(Sender);
    if (!button) return;
    // The Tag cycles 0→1→2→3→0. The added 4 keeps negative tags in range: a tag of -1 gives
    // (-1+1+4)%4 = 0, and a tag of 0 gives 1, ViewSmallIcon.
    const int next = ((button->GetTag() % 4) + 1 + 4) % 4;
    button->SetTag(next);
    // The handler is found by its published name, such as "ViewSmallIconExecute". A name that
    // resolves to nothing is ignored.
    const Method m = MethodAddress(QString::fromLatin1(kStyles[next]) + QStringLiteral("Execute"));
    if (m) m(Sender);
}

// ---- Buttons ------------------------------------------------------------------------------------

void TfrmBaseGene::btnOkClick(QObject*) {}
// Closing goes through FormClose, which frees the form.
void TfrmBaseGene::btnCancelClick(QObject*) { Close(); }
// Reports that no server program was run.
bool TfrmBaseGene::RunServerProgram(const QString&, const QString&, const QString&, int, const Variant&, const QString&,
                                    const QString&, const QString&, const QString&, const QString&, const QString&) {
    return false;
}
void TfrmBaseGene::SpareHookA() {}
void TfrmBaseGene::SpareHookB() {}
void TfrmBaseGene::AfterRightsApplied() {}

// ---- Keyboard -----------------------------------------------------------------------------------

void TfrmBaseGene::FormKeyDown(QObject*, VariantList& Params) {
    if (Params.size() < 2) return;
    const int key = Params[0].toInt();
    const TShiftState shift = TShiftState::fromInt(Params[1].toInt());
    const bool ctrl = shift.testFlag(ssCtrl);
    if (key == VK_ESCAPE) {
        Close();
    } else if (key == VK_F1) {
        ShowHelp();
    } else if (key == VK_F2) {
        F2Lookup(VK_F2, GetActiveControl());
    } else if (key == 'V' && (shift & (TShiftState(ssCtrl) | ssAlt | ssShift)) == (TShiftState(ssCtrl) | ssAlt)) {
        ShowLibraryProperties();
    } else if (ctrl && ((key == VK_TAB && shift.testFlag(ssShift)) || key == VK_PRIOR)) {
        SwitchPage(false);
        Params[0] = 0;
    } else if (ctrl && (key == VK_TAB || key == VK_NEXT)) {
        SwitchPage(true);
        Params[0] = 0;
    }
}

// Only a carriage return is handled. HandleEnter may clear the key, and the cleared key is handed
// back so the control never receives it.
void TfrmBaseGene::FormKeyPress(QObject*, VariantList& Params) {
    if (Params.isEmpty() || Params[0].toString() != QLatin1String("\r")) return;
    QString key = Params[0].toString();
    HandleEnter(key);
    Params[0] = key;
}

void TfrmBaseGene::HandleEnter(QString& key) {
    QObject* active = GetActiveControl();
    if (!active) return;
    auto* memo = qobject_cast<TMemo*>(active);
    // The caret line is read before any other handling; -1 means the active control is not a memo.
    const int memoLine = memo ? memo->CaretPos().y() : -1;
    if (auto* grid = qobject_cast<TStringGrid*>(active)) {
        key.clear();
        // Enter moves a grid one column right. At the last column it wraps to the first non-fixed
        // column of the next row, adding a row when on the last one: column 2 of row 4 in a 3×5
        // grid grows it to 6 rows and goes to row 5.
        if (grid->GetCol() >= grid->GetColCount() - 1) {
            if (grid->GetRow() >= grid->GetRowCount() - 1) grid->SetRowCount(grid->GetRowCount() + 1);
            grid->SetCol(grid->GetFixedCols());
            grid->SetRow(grid->GetRow() + 1);
        } else {
            grid->SetCol(grid->GetCol() + 1);
        }
        return;
    }
    // Controls inside a selection panel or a radio group count as their container.
    QObject* counted = active;
    TSelectPanel* panel = nullptr;
    if (isSelectPanelPart(active, &panel)) counted = panel;
    // A radio group is checked after the panel and overrides it; when groups are nested, the
    // outermost wins.
    for (QObject* p = active; p; p = p->parent())
        if (qobject_cast<TQmRadioGroup*>(p)) counted = p;
    bool pageEnd = false;
    // Entries whose control has been deleted are null and are skipped.
    for (const QPointer<QObject>& c : FPageEndControls)
        if (c && c == counted) pageEnd = true;
    if (!pageEnd) {
        if (memo && memoLine <= 1) return;
        key.clear();
        // Outside a page-end control, Enter moves to the next control and the key is consumed.
        SelectNext(AsWinControl(active), true, true);
        return;
    }
    if (memo && memoLine <= 1) return;
    key.clear();
    TPageControl* pg = pgOption();
    // A page-end control turns to the next page. On the last page the Enter is only consumed.
    if (pg && pg->GetActivePageIndex() < pg->PageCount() - 1) SwitchPage(true);
}

void TfrmBaseGene::FormResize(QObject*) { RepaintHostWindow(); }

void TfrmBaseGene::moveEvent(QMoveEvent* e) {
    TQMForm::moveEvent(e);
    RepaintHostWindow();
}

// 0 means no host window, as in the stand-alone start.
void TfrmBaseGene::RepaintHostWindow() {
    if (FHostWindow == 0) return;
    if (QWidget* w = FindWindowByHandle(FHostWindow)) RepaintWindow(w);
}

bool TfrmBaseGene::eventFilter(QObject* watched, QEvent* e) {
    // The filter is installed on the application, so it sees focus for every widget. Only widgets
    // in this form's window are recorded, and the event always continues to the base filter.
    if (e->type() == QEvent::FocusIn && watched->isWidgetType()) {
        QWidget* w = static_cast<QWidget*>(watched);
        if (w->window() == this) {
            if (Control* c = FindControl(w)) FLastFocused = c->self();
        }
    }
    return TQMForm::eventFilter(watched, e);
}

void TfrmBaseGene::WndProc(TMessage& message) { TQMForm::WndProc(message); }

void TfrmBaseGene::WMF2Lookup(TMessage& message) {
    // 113 is the key code of F2, as the lookup buttons send it.
    F2Lookup(113, message.Control.data());
}

// The control is focused first. Only the print-date edit gets a picker here, and the picker's
// result replaces its text.
void TfrmBaseGene::F2Lookup(int, QObject* Control) {
    qlrp::vcl::Control* c = AsControl(Control);
    if (c && c->CanFocus()) c->SetFocus();
    TMaskEdit* pd = edPrintDate();
    if (pd && Control == pd) {
        QString result;
        PickDate(pd->GetText(), result);
        pd->SetText(result);
    }
}

// ---- Help and library properties ----------------------------------------------------------------

QString TfrmBaseGene::HelpContextFor(const QString& ProgramCode) {
    // The fourth character selects the prefix. 'A' gives 6 and 'M' gives 8, both reading the type
    // from the fifth character; any other letter gives 1 and is the type itself. 'B' maps to 3 and
    // 'R' to 2, and other types have no help. "ABCR12" gives "1"+"2"+"12"+"0000" = "12120000".
    if (ProgramCode.size() < 4) return {};
    const QChar c = ProgramCode.at(3).toUpper();
    QString prefix;
    QChar t;
    if (c == QLatin1Char('A') || c == QLatin1Char('M')) {
        prefix = c == QLatin1Char('A') ? QStringLiteral("6") : QStringLiteral("8");
        if (ProgramCode.size() < 5) return {};
        t = ProgramCode.at(4).toUpper();
    } else {
        prefix = QStringLiteral("1");
        t = c;
    }
    QString digit;
    if (t == QLatin1Char('B')) digit = QStringLiteral("3");
    else if (t == QLatin1Char('R')) digit = QStringLiteral("2");
    else return {};
    return prefix + digit + ProgramCode.right(2) + QStringLiteral("0000");
}

// False when there is no context or host, or when the host's call throws. The host gets the first
// three code characters and the context.
bool TfrmBaseGene::ShowHelp() {
    const QString context = HelpContextFor(FProgramCode);
    if (context.isEmpty()) return false;
    try {
        DispatchPtr host = FHostObject.toDispatch();
        if (!host) return false;
        host->callv(QStringLiteral("CallHelp"), Variant::arrayOf({FProgramCode.left(3), context}));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmBaseGene::ShowLibraryProperties() {
    // The file manager's view of the library stands in for the shell's properties sheet.
    if (!FLibraryFileName.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FLibraryFileName).absolutePath()));
}

// ---- Job parameters -------------------------------------------------------------------------------

bool TfrmBaseGene::CollectJobParams() {
    // A run needs environment entries and either conditions or an auto-run.
    if (!(FEnvCount > 0 && (FConditionCount > 0 || FAutoRun))) {
        ShowMessageFmt(QStringLiteral("I"), QStringLiteral("000003"), {QString()});
        return false;
    }
    // The arrays are 1-based so index i is condition i. Every element starts null so that the
    // check catches any one left unfilled.
    Variant env = Variant::array(1, FEnvCount);
    Variant texts = Variant::array(1, std::max(FConditionCount, 0));
    Variant values = Variant::array(1, std::max(FConditionCount, 0));
    for (Variant* a : {&env, &texts, &values})
        for (Variant& e : a->elements()) e = Variant::null();

    // The check requires the high bound to equal the expected count and every element from 1 to be
    // non-empty. It names the failing array through a language text and stops at the first
    // problem.
    auto check = [this](const Variant& arr, int expected, const char* key, const char* def) {
        const QString name = LangText(QStringLiteral("TfrmBaseGene"), QString::fromLatin1(key), QString::fromUtf8(def));
        const int high = arr.isArray() ? arr.highBound(1) : -1;
        if (high != expected) {
            ShowMessageFmt(QStringLiteral("W"), QStringLiteral("000002"),
                           {name, QString::number(expected), QString::number(high)});
            return false;
        }
        for (int i = 1; i <= high; ++i) {
            if (arr[i].isEmptyOrNull()) {
                ShowMessageFmt(QStringLiteral("W"), QStringLiteral("000003"),
                               {name, QString::number(expected), QString::number(i)});
                return false;
            }
        }
        return true;
    };
    // The form's own conditions come first. The print date goes at index Count+base, which is the
    // last one: with 3 conditions and a base of 1 it lands at 3.
    if (!FillConditionTexts(texts, FConditionCount - FBaseConditionCount)) return false;
    if (!check(texts, FConditionCount, "sOption", "选择条件文字")) return false;
    if (!FillConditionValues(values, FConditionCount - FBaseConditionCount)) return false;
    if (!check(values, FConditionCount, "sOptionInf", "选择条件信息")) return false;
    if (!FillEnvironment(env, FEnvCount)) return false;
    if (!check(env, FEnvCount, "sEnvSetting", "环境设置")) return false;
    // The job parameters are a 0..2 array. The environment is stored as is, and the texts and
    // values are converted to database text.
    FJobParams = Variant::array(0, 2);
    FJobParams[0] = env;
    FJobParams[1] = ToDB(texts);
    FJobParams[2] = ToDB(values);
    return true;
}

// Indices 1..9 match the nine entries DefineProgram declares. The count argument is not used.
bool TfrmBaseGene::FillEnvironment(Variant& Env, int) {
    Env[1] = FProgramCode.toUpper();
    Env[2] = FEnvCount;
    Env[3] = FConditionCount;
    Env[4] = FCompanyID;
    Env[5] = FUserID;
    Env[6] = FDbName;
    // Local time, as every date the ERP keeps.
    Env[7] = Variant::fromDate(oledate::now());
    Env[8] = FServerClassName;
    Env[9] = FProgramKind.toUpper();
    return true;
}

bool TfrmBaseGene::FillConditionTexts(Variant& Texts, int Count) {
    FCollectingTexts = true;
    try {
        TLabel* l = lblToday();
        // A condition text is the pair [label caption, component name].
        Texts.at(Count + FBaseConditionCount) =
            Variant::arrayOf({l ? l->GetCaption() : QString(), QStringLiteral("edPrintDate")});
        return true;
    } catch (const std::exception&) {
        // Any exception while filling is reported with the condition message and stops the
        // collection.
        ShowMessageCode(QStringLiteral("E;000030;") + GetMessageText(QStringLiteral("I"), QStringLiteral("000011")));
        return false;
    }
}

bool TfrmBaseGene::FillConditionValues(Variant& Values, int Count) {
    try {
        TMaskEdit* pd = edPrintDate();
        const QString text = pd ? pd->GetText().trimmed() : QString();
        QString value;
        // Text that starts or ends with the date separator counts as unfinished and gives an empty
        // value. With "/" as separator, a blank mask trimmed to "/  /" sends nothing.
        if (!text.isEmpty() && !text.startsWith(FDateSeparator) && !text.endsWith(FDateSeparator)) value = DateTextToYmd(text);
        Values.at(Count + FBaseConditionCount) = value;
        return true;
    } catch (const std::exception&) {
        ShowMessageCode(QStringLiteral("E;000030"));
        return false;
    }
}

void TfrmBaseGene::EncodeRangeValue(const QString& BeginText, const QString& EndText, Variant& Values, int Index) {
    QString b = DateTextToYmd(BeginText);
    QString e = DateTextToYmd(EndText);
    // Both dates are converted before the compare. They are swapped so the begin comes first, but
    // only when both are present.
    if (!b.isEmpty() && !e.isEmpty() && b.compare(e, Qt::CaseInsensitive) > 0) std::swap(b, e);
    Values.at(Index) = Variant::arrayOf({QString(kRangeMark), b, e});
}

void TfrmBaseGene::EncodePanelValue(TSelectPanel* Panel, Variant& Values, int Index) {
    if (!Panel) return;
    Variant value;
    // Range mode sends the raw edit texts, neither converted nor ordered.
    if (Panel->IsRangeMode()) {
        value = Variant::arrayOf({QString(kRangeMark), Panel->BeginEdit()->GetText(), Panel->EndEdit()->GetText()});
    } else {
        auto* items = qobject_cast<TListItems*>(Panel->ListView()->GetItems());
        const int n = items ? items->Count() : 0;
        // The list is sent as a 0..n array: the list mark at 0, then one array per row holding the
        // caption followed by its sub-items. Two rows give bounds 0..2.
        value = Variant::array(0, n);
        value[0] = QString(kListMark);
        for (int i = 0; i < n; ++i) {
            TListItem* it = items->Item(i);
            QList<Variant> row{it->GetCaption()};
            if (TStrings* sub = it->SubItems())
                for (int k = 0; k < sub->Count(); ++k) row.append(sub->Strings(k));
            value[i + 1] = Variant::arrayOf(row);
        }
    }
    // A negative index replaces Values as a whole instead of filling one element.
    if (Index < 0) Values = value;
    else Values.at(Index) = value;
}

Variant TfrmBaseGene::FromDB(const Variant& v) const {
    TCodeConverter* c = QmConverter();
    // Without a converter the value passes through unchanged; the same holds for ToDB.
    return c ? c->FromDBText(v) : v;
}

Variant TfrmBaseGene::ToDB(const Variant& v) const {
    TCodeConverter* c = QmConverter();
    return c ? c->ToDBText(v) : v;
}
