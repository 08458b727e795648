#pragma once

// Speed buttons whose picture comes by number from the glyph library, and the lookup
// button bound to an edit.

#include "core/export.h"
#include "vcl/buttons.h"

#include <QPointer>

QLRP_INTERFACE_BEGIN

namespace qlrp::controls {
// Sends the lookup request for `control` to the form that owns it (through its owners;
// the form it stands on when no owner is a form). Returns false when there is none.
bool SendLookupRequest(QObject* control);
// The form a lookup request for `control` goes to.
QObject* LookupTarget(QObject* control);
// An error box with one OK button.
void ErrorBox(const QString& text);
// The components that share a parent with a control: those the parent owns (as a form
// owns its buttons and labels) and those standing in it. Used to refuse a second button
// or label pointing at the same control.
QList<QObject*> ParentPeers(QWidget* parent);
}  // namespace qlrp::controls

class TGSpeedButton : public TSpeedButton {
    Q_OBJECT
    Q_PROPERTY(int GlyphIndex READ GetGlyphIndex WRITE SetGlyphIndex)
    Q_PROPERTY(int HintIndex READ GetHintIndex WRITE SetHintIndex)
public:
    explicit TGSpeedButton(QObject* owner = nullptr);

    int GetGlyphIndex() const { return m_glyphIndex; }
    // Shows picture N of the glyph library. A number the library does not hold (0, one
    // beyond its highest, or one it refuses) shows as the caption instead.
    void SetGlyphIndex(int index);
    // Kept for the owner; the button itself does nothing with it.
    int GetHintIndex() const { return m_hintIndex; }
    void SetHintIndex(int index) { m_hintIndex = index; }

private:
    void setGlyphOnce(QObject* bitmap);

    int m_glyphIndex = 0;
    int m_hintIndex = 0;
};

class TF2Button : public TGSpeedButton {
    Q_OBJECT
    Q_PROPERTY(bool AutoAlign READ GetAutoAlign WRITE SetAutoAlign)
    Q_PROPERTY(QObject* F2Control READ GetF2Control WRITE SetF2Control)
    Q_PROPERTY(int Gap READ GetGap WRITE SetGap)
public:
    explicit TF2Button(QObject* owner = nullptr);

    bool GetAutoAlign() const { return m_autoAlign; }
    void SetAutoAlign(bool value);
    QObject* GetF2Control() const { return m_f2Control.data(); }
    // One button per edit: pointing a second button of the same parent at an edit is
    // refused with an error box and the old edit stays.
    void SetF2Control(QObject* control);
    // 0..255 pixels between the edit and the button.
    int GetGap() const { return m_gap; }
    void SetGap(int gap);

    // Keeps the button square, right of its edit (when AutoAlign is on).
    void Align();
    // OnClick, then the lookup request for the edit once it has the focus.
    void Click() override;

private:
    bool m_autoAlign = true;
    QPointer<QWidget> m_f2Control;
    int m_gap = 2;
};

QLRP_INTERFACE_END
