/*
 * Declares edits whose caption label, and for the button variants a lookup button, move, enable,
 * hide and re-parent together with the edit. EditAttachments holds the parts and their layout
 * settings, and each edit class embeds one as m_parts. QM_LABELED_EDIT_PROPERTIES exposes those
 * settings as properties and declares the overrides of the bounds, enabled, visible, Loaded and
 * event hooks that drive it. QM_BUTTON_EDIT_PROPERTIES adds the button's settings and OnDialog,
 * relying on m_parts from a base that carries the labeled macro. The data-aware classes repeat the
 * same pattern on TEdit and add a data source and a field name.
 */
#pragma once

// Edits that keep their caption label (and, for the button edits, their lookup button)
// stuck to them, so forms can be laid out and translated without moving labels by hand.

#include "core/export.h"
#include "plugin/controls/controltypes.h"
#include "plugin/controls/gspdbtn.h"

#include "vcl/stdctrls.h"

#include <QPointer>

QLRP_INTERFACE_BEGIN

namespace qlrp::controls {

// The parts an edit drags along: its label and, for button edits, its button. Placing
// only moves them; their sizes stay their own (the button is square to the edit).
class EditAttachments {
public:
    // Creates the label at once, with the edit as its owner; the button waits for CreateButton.
    explicit EditAttachments(TCustomEdit* edit);
    TLabel* Label() const { return m_label.data(); }
    TGSpeedButton* Button() const { return m_button.data(); }
    // Called by the button edits' constructors. For the other edits Button() stays null, and every
    // button setting is then stored or dropped.
    void CreateButton();

    QString Caption() const;
    void SetCaption(const QString& caption);
    TLabelPosition Position() const { return m_position; }
    void SetPosition(TLabelPosition p);
    int Spacing() const { return m_spacing; }
    // Negative values are ignored.
    void SetSpacing(int spacing);
    int ButtonSpacing() const { return m_buttonSpacing; }
    // Any value is taken; it is the gap between the edit's right edge and the button.
    void SetButtonSpacing(int spacing);
    int GlyphIndex() const { return m_glyphIndex; }
    void SetGlyphIndex(int index);
    QString ButtonHint() const;
    void SetButtonHint(const QString& hint);

    // Moves the label by Position and Spacing and puts the button to the right of the edit, square
    // to the edit's height. The label keeps its own size.
    void Place();
    // Must follow every parent change of the edit, because Place works in the edit's parent's
    // coordinates.
    void FollowParent();
    void FollowEnabled(bool enabled);
    void FollowVisible(bool visible);
    // The button's click: OnDialog when assigned, otherwise the lookup request.
    void ButtonClicked();

private:
    // A plain pointer is enough because the attachments live inside the edit as m_parts and never
    // outlive it.
    TCustomEdit* m_edit;
    // The parts are guarded because they can be deleted apart from the edit, and every method
    // tests them before use.
    QPointer<TLabel> m_label;
    QPointer<TGSpeedButton> m_button;
    TLabelPosition m_position = lpLeft;
    int m_spacing = 4;
    int m_buttonSpacing = 2;
    // This glyph is shown by a button created later unless it is changed first.
    int m_glyphIndex = 8;
};

}  // namespace qlrp::controls

// Must be expanded in a class built on a TCustomEdit type, with the matching
// QM_LABELED_EDIT_IMPLEMENTATION in a source file. It leaves a protected section holding m_parts,
// which the constructor must initialise with this.
#define QM_LABELED_EDIT_PROPERTIES                                                                  \
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)                                    \
    Q_PROPERTY(qlrp::controls::TLabelPosition LabelPosition READ GetLabelPosition WRITE SetLabelPosition) \
    Q_PROPERTY(int LabelSpacing READ GetLabelSpacing WRITE SetLabelSpacing)                         \
public:                                                                                             \
    QString GetCaption() const { return m_parts.Caption(); }                                        \
    void SetCaption(const QString& c) { m_parts.SetCaption(c); }                                    \
    qlrp::controls::TLabelPosition GetLabelPosition() const { return m_parts.Position(); }          \
    void SetLabelPosition(qlrp::controls::TLabelPosition p) { m_parts.SetPosition(p); }             \
    int GetLabelSpacing() const { return m_parts.Spacing(); }                                       \
    void SetLabelSpacing(int s) { m_parts.SetSpacing(s); }                                          \
    TLabel* EditLabel() const { return m_parts.Label(); }                                           \
    void SetBounds(int left, int top, int width, int height) override;                              \
    void SetEnabled(bool enabled) override;                                                         \
    void SetVisible(bool visible) override;                                                         \
    void Loaded() override;                                                                         \
                                                                                                    \
protected:                                                                                          \
    bool event(QEvent* e) override;                                                                 \
    qlrp::controls::EditAttachments m_parts;

// Every accessor forwards to the inherited m_parts. OnDialog, declared here, is the event that
// EditAttachments::ButtonClicked checks before falling back to the lookup request.
#define QM_BUTTON_EDIT_PROPERTIES                                                        \
    Q_PROPERTY(int ButtonSpacing READ GetButtonSpacing WRITE SetButtonSpacing)           \
    Q_PROPERTY(int GlyphIndex READ GetGlyphIndex WRITE SetGlyphIndex)                    \
    Q_PROPERTY(QString ButtonHint READ GetButtonHint WRITE SetButtonHint)                \
    VCL_EVENT(OnDialog)                                                                  \
public:                                                                                  \
    int GetButtonSpacing() const { return m_parts.ButtonSpacing(); }                     \
    void SetButtonSpacing(int s) { m_parts.SetButtonSpacing(s); }                        \
    int GetGlyphIndex() const { return m_parts.GlyphIndex(); }                           \
    void SetGlyphIndex(int i) { m_parts.SetGlyphIndex(i); }                              \
    QString GetButtonHint() const { return m_parts.ButtonHint(); }                       \
    void SetButtonHint(const QString& h) { m_parts.SetButtonHint(h); }                   \
    TGSpeedButton* F2Button() const { return m_parts.Button(); }

class TQmEdit : public TEdit {
    Q_OBJECT
    QM_LABELED_EDIT_PROPERTIES
public:
    explicit TQmEdit(QObject* owner = nullptr);
};

// Adds the lookup button in its constructor on top of TQmEdit's label.
class TQmBtnEdit : public TQmEdit {
    Q_OBJECT
    QM_BUTTON_EDIT_PROPERTIES
public:
    explicit TQmBtnEdit(QObject* owner = nullptr);
};

#ifndef QLRP_EARLIER_EDITION
// The data-aware twins: the same edit bound to a field of a data source.
class TQmDBEdit : public TEdit {
    Q_OBJECT
    QM_LABELED_EDIT_PROPERTIES
    Q_PROPERTY(QObject* DataSource READ GetDataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ GetDataField WRITE SetDataField)
public:
    explicit TQmDBEdit(QObject* owner = nullptr);
    QObject* GetDataSource() const { return m_dataSource.data(); }
    // Only stored; the guarded pointer reads back as null once the source is deleted.
    void SetDataSource(QObject* source) { m_dataSource = source; }
    QString GetDataField() const { return m_dataField; }
    void SetDataField(const QString& field) { m_dataField = field; }

private:
    QPointer<QObject> m_dataSource;
    QString m_dataField;
};

// TQmBtnEdit's counterpart for the data-aware edit: it only adds the button in its constructor.
class TQmBtnDBEdit : public TQmDBEdit {
    Q_OBJECT
    QM_BUTTON_EDIT_PROPERTIES
public:
    explicit TQmBtnDBEdit(QObject* owner = nullptr);
};
#endif

QLRP_INTERFACE_END
