#pragma once

// Form descriptions in the original text form-resource syntax:
//
//   object frmDemo: TfrmDemo
//     Caption = 'Demo'#13#10'two lines'
//     Font.Name = #23435#20307
//     KeyPreview = True
//     OnCreate = FormCreate
//     object Panel1: TPanel
//       Align = alBottom
//       object btnOk: TButton
//         Caption = 'OK'
//         OnClick = btnOkClick
//       end
//     end
//     object lv: TListView
//       Columns = <
//         item
//           Caption = 'Name'
//           Width = 100
//         end>
//       ViewStyle = vsReport
//     end
//   end
//
// Nested objects are created through the class registry, owned by the root and placed
// in the object that encloses them; "inherited Name: TClass" refines a component an
// ancestor's description made. Properties are set by name (dotted names follow object
// properties) and found as language files and schemes find them (vcl/propbyname.h: any
// letter case, the most derived class first); identifiers name enumeration values,
// colours ("clRed"), booleans and components (resolved once everything is read); events
// name handlers the root publishes. A malformed description is refused with its line
// number.

#include "core/export.h"
#include "vcl/classes.h"

QLRP_INTERFACE_BEGIN

class TForm;

namespace qlrp::vcl {

// Reads `text` into `root` (a form, usually): creates, names and places the components,
// sets the properties, then lets every component read know it is complete (Loaded).
// False with "line N: ..." in `error` when the text is malformed or names an unknown
// class, property, value, handler or component; what was read before stays.
bool ReadComponentText(QObject* root, const QString& text, QString* error = nullptr);

// Checks the syntax only.
bool CheckDescriptionSyntax(const QString& text, QString* error = nullptr);

// The descriptions of form classes, by class name (as the original kept one form
// resource per class).
void RegisterFormDescription(const QString& className, const QString& text);
QString FormDescription(const QString& className);
// Reads the descriptions of the form's classes, the most distant ancestor first; raises
// EComponentError "TfrmX: line N: ..." for a malformed one.
void ReadFormDescriptions(TForm* form);

}  // namespace qlrp::vcl

QLRP_INTERFACE_END
