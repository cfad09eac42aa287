// The peers of controls: one widget per control that needs one, kept in step with the control's
// data, and the user's mouse, focus and input turned into the control's events.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "vcl/qt/qt_internal.h"

namespace vcl::qt {

namespace {

QString Hex(QColor c) { return c.name(QColor::HexRgb); }

QColor TextOn(QColor background) {
    // Text in the system's colour on a face of the program's own: light on a dark face, where
    // black would vanish.
    return background.lightness() < 128 ? QColor(QRgb(kSkinText)) : QColor(Qt::black);
}

QTextCharFormat CharFormat(const TTextAttributes& a) {
    QTextCharFormat f;
    f.setForeground(ToQColor(a.Color));
    f.setFont(MakeQFont(a.Name, PointsToPixels(a.Size), a.Style));
    return f;
}

// Controls keep the skin's colours until the program gives them colours of their own, black as
// much as any other.
void SetSheet(QWidget* w, const QString& selector, const TControl* c, TColor color, bool border) {
    QString rules;
    const TColor text = c->Font().Color;
    if (!IsSystemColor(color)) {
        const QColor bg = ToQColor(color);
        rules += QStringLiteral("background-color: %1; ").arg(Hex(bg));
        rules += QStringLiteral("color: %1; ").arg(Hex(IsSystemColor(text) ? TextOn(bg) : ToQColor(text)));
    } else if (!IsSystemColor(text)) {
        rules += QStringLiteral("color: %1; ").arg(Hex(ToQColor(text)));
    }
    if (!border) rules += QStringLiteral("border: none; ");
    const QString sheet = rules.isEmpty() ? QString() : selector + QStringLiteral(" { ") + rules + '}';
    if (sheet != w->styleSheet()) w->setStyleSheet(sheet);
}

bool SameLine(const TRichStrings* rich, const TStrings& lines, int i, const String& text,
              const TTextAttributes& attrs) {
    if (lines[i] != text) return false;
    return !rich || rich->Attributes(i) == attrs;
}

}  // namespace

ControlPeer::ControlPeer(QtBackend::Impl* b, FormWindow* w, TControl* c)
    : backend(b), window(w), control(c) {
    c->Peer = this;
}

ControlPeer::~ControlPeer() {
    if (control) control->Peer = nullptr;
    delete widget.data();
}

QRect ControlPeer::DrawnRect(const QString& caption, const QFont& font, int drop) const {
    const TControl* c = control;
    QRect r(c->Left(), c->Top(), c->Width(), c->Height());
    if (c->Kind() == ControlKind::Label && c->AutoSize) {
        const QSize s = LabelWidget::TextSize(font, caption, c->WordWrap, c->Width());
        r.setSize(c->WordWrap ? QSize(c->Width(), s.height()) : s + QSize(0, drop));
    } else if (c->Kind() == ControlKind::Image && c->AutoSize) {
        // Stored pictures are decoded only here, when a visible auto-sized picture needs its size.
        const auto* img = static_cast<const TImage*>(c);
        if (img->Visible() && img->Picture().FileName().empty() && !img->Picture().StoredName().empty())
            if (auto g = img->Picture().Graphic()) r.setSize(QSize(g->Width(), g->Height()));
    }
    return r;
}

void ControlPeer::Forgotten() {
    window->RemeasureBeside(this, std::exchange(beside_, QRect()), QRect());
}

void ControlPeer::Watch(QObject* o) { o->installEventFilter(this); }

bool ControlPeer::IsText() const {
    const ControlKind kind = control->Kind();
    return kind == ControlKind::Edit || kind == ControlKind::Memo || kind == ControlKind::RichEdit;
}

bool ControlPeer::HoldsFocus() const {
    const TForm* form = control->Form();
    return form && form->ActiveControl() == control;
}

void ControlPeer::Create() {
    TControl* c = control;
    QWidget* parent = window;
    switch (c->Kind()) {
    case ControlKind::Label:
        widget = new LabelWidget(parent);
        break;
    case ControlKind::Image:
        widget = new ImageWidget(parent);
        break;
    case ControlKind::Edit: {
        auto* e = new QLineEdit(parent);
        QObject::connect(e, &QLineEdit::textEdited, this, [this](const QString& s) {
            if (!control) return;
            auto* edit = static_cast<TEdit*>(control);
            DispatchEvent([&] { edit->SetText(FromQ(s)); });
        });
        widget = e;
        break;
    }
    case ControlKind::Memo: {
        auto* m = new QPlainTextEdit(parent);
        QObject::connect(m, &QPlainTextEdit::textChanged, this, [this] { TakeUserText(); });
        Watch(m->viewport());
        widget = m;
        break;
    }
    case ControlKind::RichEdit: {
        auto* r = new QTextEdit(parent);
        r->setAcceptRichText(false);
        r->document()->setDocumentMargin(2);
        QObject::connect(r, &QTextEdit::textChanged, this, [this] { TakeUserText(); });
        Watch(r->viewport());
        widget = r;
        break;
    }
    case ControlKind::Button:
    case ControlKind::SpeedButton: {
        QAbstractButton* b;
        if (c->Kind() == ControlKind::Button) {
            b = new QPushButton(parent);
        } else {
            auto* t = new QToolButton(parent);
            t->setFocusPolicy(Qt::NoFocus);
            b = t;
        }
        // Mouse clicks come through the event filter; this is the keyboard's press.
        QObject::connect(b, &QAbstractButton::clicked, this, [this] {
            if (TControl* ctl = control) DispatchEvent([ctl] { ctl->Click(); });
        });
        widget = b;
        break;
    }
    case ControlKind::CheckBox: {
        auto* b = NewSkinCheckBox(parent);
        QObject::connect(b, &QAbstractButton::clicked, this, [this] {
            if (TControl* ctl = control) DispatchEvent([ctl] { ctl->Click(); });
            if (control) backend->MarkDirty(this);
        });
        widget = b;
        break;
    }
    case ControlKind::ComboBox: {
        auto* b = NewSkinComboBox(parent);
        QObject::connect(b, &QComboBox::activated, this, [this](int i) {
            if (!control) return;
            auto* combo = static_cast<TComboBox*>(control);
            DispatchEvent([&] { combo->UserSelect(i); });
            if (control) backend->MarkDirty(this);
        });
        widget = b;
        break;
    }
    case ControlKind::WebBrowser:
        widget = new BrowserHost(window);
        break;
    case ControlKind::Flash:
        widget = new FlashWidget(parent, static_cast<TShockwaveFlash*>(c));
        break;
    }
    if (c->Kind() != ControlKind::Flash && c->Kind() != ControlKind::WebBrowser) Watch(widget);
    // A press gives a text control the focus itself (see Mouse), not the toolkit.
    if (IsText()) widget->setFocusPolicy(Qt::TabFocus);
    widget->setObjectName(ToQ(c->Name));
    widget->hide();
    syncedLines_ = 0;
    linesBroken_ = false;
    syncedClears_ = 0;
    syncedPageDowns_ = 0;
    syncedNavigations_ = 0;
    syncedGlyph_ = ~uint64_t{0};
    window->Restack(this);
}

void ControlPeer::Apply() {
    if (!control) return;
    TControl* c = control;
    // Every property that can be applied is, also when another cannot (no memory for a
    // picture), so the widget never shows a state the control does not hold; what could not be
    // applied is tried again at the control's next change. The first error is raised at the end.
    std::exception_ptr failed;
    const auto part = [&failed](const auto& apply) {
        try {
            apply();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    part([&] {
        if (const QRect beside = c->Visible() ? PlaceBeside(c) : QRect(); beside != beside_) {
            window->RemeasureBeside(this, beside_, beside);
            beside_ = beside;
        }
    });
    // A label's caption and the font it is drawn in, found once for its size and its drawing.
    const bool label = c->Kind() == ControlKind::Label;
    QString caption;
    QFont font;
    int drop = 0;
    bool content = !label;  // a label's caption and font are known
    // Where the content's size cannot be had (a stored picture without memory), the control's own.
    QRect r(c->Left(), c->Top(), c->Width(), c->Height());
    bool sized = false;
    part([&] {
        if (label) {
            caption = CaptionText(c);
            font = LabelFont(c, caption);
            drop = BaselineDrop(c, font);
            content = true;
        }
        r = DrawnRect(caption, font, drop);
        sized = true;
    });
    const QRect client(0, 0, window->form->ClientWidth(), window->form->ClientHeight());
    const bool needed = c->Visible() && !r.isEmpty() && client.intersects(r);
    if (!widget) {
        // The browser's host is made at once: it must be in the window before the window is
        // first shown, or the window is made anew (and gets another id) when the view arrives.
        if (!needed && c->Kind() != ControlKind::WebBrowser) {
            if (failed) std::rethrow_exception(failed);
            return;
        }
        Create();
    }
    applying_ = true;
    // Also when a property cannot be applied: the user's input still reaches the control.
    const auto applied = qScopeGuard([this] { applying_ = false; });
    part([&] {
        if (widget->geometry() != r) widget->setGeometry(r);
    });
    switch (c->Kind()) {
    case ControlKind::Label:
        // A caption that could not be had is not shown at all, rather than an old one.
        part([&] { ApplyLabel(content ? caption : QString(), content ? font : widget->font(), drop); });
        break;
    case ControlKind::Image:
        part([&] {
            auto* image = static_cast<ImageWidget*>(widget.data());
            image->Set(static_cast<TImage*>(c));
            // Its picture failed already, for its size: not again at the paint.
            if (!sized) image->Failed();
        });
        break;
    case ControlKind::Edit:
        part([&] { ApplyEdit(); });
        break;
    case ControlKind::Memo:
    case ControlKind::RichEdit:
        part([&] { ApplyLines(); });
        break;
    case ControlKind::Button:
    case ControlKind::SpeedButton:
        part([&] { ApplyGlyph(); });
        part([&] { DressButton(static_cast<QAbstractButton*>(widget.data()), c); });
        break;
    case ControlKind::CheckBox:
        part([&] { ApplyCheckBox(); });
        break;
    case ControlKind::ComboBox:
        part([&] { ApplyComboBox(); });
        break;
    case ControlKind::WebBrowser:
        part([&] { ApplyBrowser(); });
        break;
    case ControlKind::Flash:
        part([&] { ApplyFlash(); });
        break;
    }
    part([&] {
        if (widget->isEnabled() != c->Enabled()) widget->setEnabled(c->Enabled());
    });
    part([&] {
        const QString tip = c->ShowHint ? ToQ(c->Hint()) : QString();
        if (widget->toolTip() != tip) widget->setToolTip(tip);
    });
    part([&] {
        if (c->Cursor == crHandPoint)
            widget->setCursor(Qt::PointingHandCursor);
        else if (widget->testAttribute(Qt::WA_SetCursor))
            widget->unsetCursor();
    });
    part([&] {
        if (widget->isVisibleTo(window) != needed) widget->setVisible(needed);
    });
    if (failed) std::rethrow_exception(failed);
}

void ControlPeer::ApplyLabel(const QString& caption, const QFont& font, int drop) {
    const TControl* c = control;
    std::optional<QColor> bg;
    if (!c->Transparent) bg = ToQColor(c->Color());
    static_cast<LabelWidget*>(widget.data())
        ->Set(caption, font, drop, ToQColor(c->Font().Color), bg, c->WordWrap, c->Enabled());
}

void ControlPeer::ApplyEdit() {
    auto* e = static_cast<QLineEdit*>(widget.data());
    const auto* edit = static_cast<const TEdit*>(control);
    // The line edit keeps the first maxLength() units of a text. Only the bytes that can give
    // them are converted (a UTF-8 byte gives at most one unit, three bytes at least one):
    // converting a stored value of hundreds of megabytes held the window for seconds each time
    // its page was shown or hidden, and the text cut by the edit never compared equal.
    const String& value = edit->Text();
    const auto keep = static_cast<size_t>(e->maxLength());
    const auto bytes = static_cast<qsizetype>(std::min(value.size(), 4 * keep));
    const QString text = QString::fromUtf8(value.data(), bytes).left(static_cast<qsizetype>(keep));
    if (e->text() != text) e->setText(text);
    if (e->isReadOnly() != edit->ReadOnly) e->setReadOnly(edit->ReadOnly);
    if (e->hasFrame() != edit->Border) e->setFrame(edit->Border);
    const QFont f = ToQFont(edit->Font());
    if (e->font() != f) e->setFont(f);
    SetSheet(e, QStringLiteral("QLineEdit"), edit, edit->Color(), edit->Border);
}

void ControlPeer::ApplyLines() {
    auto* memo = static_cast<TMemo*>(control);
    const TStrings& lines = memo->Lines();
    const bool rich = memo->Kind() == ControlKind::RichEdit;
    const TRichStrings* richLines = rich ? &static_cast<TRichEdit*>(memo)->RichLines() : nullptr;
    auto* area = static_cast<QAbstractScrollArea*>(widget.data());
    QTextDocument* doc = rich ? static_cast<QTextEdit*>(area)->document()
                              : static_cast<QPlainTextEdit*>(area)->document();

    const QFont f = ToQFont(memo->Font());
    if (area->font() != f) area->setFont(f);
    SetSheet(area, rich ? QStringLiteral("QTextEdit") : QStringLiteral("QPlainTextEdit"), memo, memo->Color(),
             memo->Border);
    const auto policy = memo->ScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (area->verticalScrollBarPolicy() != policy) {
        area->setVerticalScrollBarPolicy(policy);
        area->setHorizontalScrollBarPolicy(policy);
    }
    if (rich) {
        auto* te = static_cast<QTextEdit*>(area);
        if (te->isReadOnly() != memo->ReadOnly) te->setReadOnly(memo->ReadOnly);
        const auto wrap = memo->WordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap;
        if (te->lineWrapMode() != wrap) te->setLineWrapMode(wrap);
    } else {
        auto* pe = static_cast<QPlainTextEdit*>(area);
        if (pe->isReadOnly() != memo->ReadOnly) pe->setReadOnly(memo->ReadOnly);
        const auto wrap = memo->WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
        if (pe->lineWrapMode() != wrap) pe->setLineWrapMode(wrap);
    }

    // Lines are appended as they come; anything else (a clear, a changed or removed line at
    // the end, a text that could not be brought up to date) rebuilds the text.
    const uint64_t clears = richLines ? richLines->ClearCount() : 0;
    const int count = lines.Count();
    const bool broken = linesBroken_;
    bool rebuild = broken || clears != syncedClears_ || count < syncedLines_;
    if (!rebuild && syncedLines_ > 0)
        rebuild = !SameLine(richLines, lines, syncedLines_ - 1, lastLine_, lastAttrs_);
    const int from = rebuild ? 0 : syncedLines_;
    if (rebuild || from < count) {
        // Made ready before the text changes, as most of what can fail (no memory for a long
        // line) fails here and leaves the text as it was.
        std::vector<QString> texts;
        std::vector<QTextCharFormat> formats;
        texts.reserve(static_cast<size_t>(count - from));
        if (richLines) formats.reserve(static_cast<size_t>(count - from));
        for (int i = from; i < count; ++i) {
            texts.push_back(ToQ(lines[i]));
            if (richLines) formats.push_back(CharFormat(richLines->Attributes(i)));
        }
        String last = count > 0 ? lines[count - 1] : String();
        const TTextAttributes lastAttrs = richLines && count > 0 ? richLines->Attributes(count - 1) : TTextAttributes();

        // New lines do not scroll the text; only page-downs do (the program scrolls its history).
        // A text laid anew after a failure keeps its place.
        QScrollBar* sb = area->verticalScrollBar();
        const int scrolled = rebuild && !broken ? 0 : sb->value();
        // Until the text holds exactly these lines: an error midway has it laid anew next time,
        // never a line shown twice.
        linesBroken_ = true;
        if (rebuild) doc->clear();
        QTextCursor cur(doc);
        cur.movePosition(QTextCursor::End);
        cur.beginEditBlock();
        for (int i = from; i < count; ++i) {
            const auto k = static_cast<size_t>(i - from);
            if (richLines) {
                if (i > 0) cur.insertBlock(QTextBlockFormat(), formats[k]);
                else cur.setBlockCharFormat(formats[k]);
                cur.insertText(texts[k], formats[k]);
            } else {
                if (i > 0) cur.insertBlock();
                cur.insertText(texts[k]);
            }
        }
        cur.endEditBlock();
        syncedLines_ = count;
        syncedClears_ = clears;
        lastLine_ = std::move(last);
        lastAttrs_ = lastAttrs;
        linesBroken_ = false;
        // The caret went along with the new text; unless the user is in the text, it goes back
        // to the start, selecting nothing.
        if (!area->hasFocus()) {
            if (rich)
                static_cast<QTextEdit*>(area)->setTextCursor(QTextCursor(doc));
            else
                static_cast<QPlainTextEdit*>(area)->setTextCursor(QTextCursor(doc));
        }
        doc->documentLayout()->documentSize();  // lays the new lines out, so the range is right
        sb->setValue(scrolled);
    }

    if (rich) {
        auto* te = static_cast<TRichEdit*>(memo);
        for (; syncedPageDowns_ < te->PageDownCount(); ++syncedPageDowns_)
            area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
}

void ControlPeer::TakeUserText() {
    // Only what the user typed goes back into the lines.
    if (applying_ || !control) return;
    auto* memo = static_cast<TMemo*>(control);
    const bool rich = memo->Kind() == ControlKind::RichEdit;
    QString text = rich ? static_cast<QTextEdit*>(widget.data())->toPlainText()
                        : static_cast<QPlainTextEdit*>(widget.data())->toPlainText();
    if (!text.isEmpty()) text += '\n';
    DispatchEvent([&] { memo->Lines().SetText(FromQ(text)); });
    if (!control) return;
    // The widget already shows these lines; where they cannot be noted, the next change lays
    // the text anew from the lines.
    try {
        const TStrings& lines = memo->Lines();
        if (lines.Count() > 0) {
            lastLine_ = lines[lines.Count() - 1];
            if (rich) lastAttrs_ = static_cast<TRichEdit*>(memo)->RichLines().Attributes(lines.Count() - 1);
        }
        syncedLines_ = lines.Count();
        if (rich) syncedClears_ = static_cast<TRichEdit*>(memo)->RichLines().ClearCount();
    } catch (...) {
        linesBroken_ = true;
        Application->HandleException();
    }
}

void DressButton(QAbstractButton* b, const TControl* button) {
    const QString text = CaptionText(button);
    if (b->text() != text) b->setText(text);
    const QFont f = ToQFont(button->Font());
    if (b->font() != f) b->setFont(f);
    if (auto* t = qobject_cast<QToolButton*>(b))
        t->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                              : b->icon().isNull() ? Qt::ToolButtonTextOnly
                                                   : Qt::ToolButtonTextBesideIcon);
    // A caption in a colour of its own on the skin's face takes the face family it reads on.
    const TColor caption = button->Font().Color;
    const bool light = IsSystemColor(button->Color()) && !IsSystemColor(caption) && TakesLightFaces(ToQColor(caption));
    const QString faces = light ? QStringLiteral("light") : QString();
    if (b->property(kFacesProperty).toString() != faces) {
        b->setProperty(kFacesProperty, faces);
        // The skin's sheet picks the faces by the property: it is applied again.
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
    SetSheet(b, b->metaObject()->className(), button, button->Color(), true);
}

void ControlPeer::ApplyGlyph() {
    auto* b = static_cast<QAbstractButton*>(widget.data());
    const TPicture& glyph = static_cast<TButton*>(control)->Glyph();
    if (glyph.Generation() == syncedGlyph_) return;
    QPixmap pm;
    try {
        if (auto g = glyph.Graphic(); g && !g->Frames.empty()) pm = ToQPixmap(*g, g->Frames[0]);
    } catch (...) {
        // No glyph rather than the one the button no longer has; tried again at its next change.
        b->setIcon(QIcon());
        throw;
    }
    b->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
    if (!pm.isNull()) b->setIconSize(pm.size());
    syncedGlyph_ = glyph.Generation();
}

void ControlPeer::ApplyCheckBox() {
    auto* b = static_cast<QCheckBox*>(widget.data());
    auto* box = static_cast<TCheckBox*>(control);
    const QString text = CaptionText(box);
    if (b->text() != text) b->setText(text);
    const QFont f = ToQFont(box->Font());
    if (b->font() != f) b->setFont(f);
    if (b->isChecked() != box->Checked()) b->setChecked(box->Checked());
    // The caption is drawn on the form's face, in the control's own colours.
    QString rules = QStringLiteral("color: %1; ").arg(Hex(ToQColor(box->Font().Color)));
    if (!box->Transparent && !IsSystemColor(box->Color()))
        rules += QStringLiteral("background-color: %1; ").arg(Hex(ToQColor(box->Color())));
    const QString sheet = QStringLiteral("QCheckBox { ") + rules + '}';
    if (sheet != b->styleSheet()) b->setStyleSheet(sheet);
}

void ControlPeer::ApplyComboBox() {
    auto* b = static_cast<QComboBox*>(widget.data());
    auto* combo = static_cast<TComboBox*>(control);
    const QSignalBlocker block(b);
    const TStrings& items = combo->Items();
    bool same = b->count() == items.Count();
    for (int i = 0; same && i < items.Count(); ++i) same = b->itemText(i) == ToQ(items[i]);
    if (!same) {
        b->clear();
        for (int i = 0; i < items.Count(); ++i) b->addItem(ToQ(items[i]));
    }
    if (b->currentIndex() != combo->ItemIndex()) b->setCurrentIndex(combo->ItemIndex());
    const QFont f = ToQFont(combo->Font());
    if (b->font() != f) b->setFont(f);
    SetSheet(b, QStringLiteral("QComboBox"), combo, combo->Color(), true);
}

void ControlPeer::ApplyBrowser() {
    auto* host = static_cast<BrowserHost*>(widget.data());
    auto* browser = static_cast<TWebBrowser*>(control);
    host->SetDocumentVisible(browser->BrowserVisible());
    Navigate();
}

void ControlPeer::Navigate() {
    if (!widget || !control) return;
    auto* browser = static_cast<TWebBrowser*>(control);
    auto* host = static_cast<BrowserHost*>(widget.data());
    if (browser->NavigateCount() == syncedNavigations_ && host->Requested()) return;
    syncedNavigations_ = browser->NavigateCount();
    host->Load(BrowserUrl(browser->LocationURL()));
}

void ControlPeer::ApplyFlash() {
    auto* f = static_cast<TShockwaveFlash*>(control);
    static_cast<FlashWidget*>(widget.data())->SetMovie(ToQ(f->Movie()));
}

bool ControlPeer::eventFilter(QObject* watched, QEvent* event) {
    if (!control) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Mouse(watched, event);
    case QEvent::FocusIn: {
        TControl* c = control;
        TForm* form = c->Form();
        if (form && form->ActiveControl() != c) DispatchEvent([&] { form->FocusControl(c); });
        return false;
    }
    case QEvent::ContextMenu:
        // A text control offers its menu only while it holds the focus.
        return IsText() && !HoldsFocus();
    default:
        return false;
    }
}

bool ControlPeer::Mouse(QObject* watched, QEvent* event) {
    TControl* c = control;
    const ControlKind kind = c->Kind();
    // Pictures, labels and buttons take the mouse wholly; edits, lists and combo boxes also
    // do their own work with it.
    const bool consume = kind == ControlKind::Label || kind == ControlKind::Image ||
                         kind == ControlKind::Button || kind == ControlKind::SpeedButton ||
                         kind == ControlKind::CheckBox;
    // Buttons take the second press of a double click as a press of its own.
    const bool doubleIsPress = kind == ControlKind::Button || kind == ControlKind::SpeedButton ||
                               kind == ControlKind::CheckBox;
    if (!c->Enabled()) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    auto* source = static_cast<QWidget*>(watched);
    const QPoint pos = source == widget.data() ? me->position().toPoint()
                                               : source->mapTo(widget.data(), me->position().toPoint());
    const int x = pos.x(), y = pos.y();
    const TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
    TMouseButton button = TMouseButton::mbLeft;
    bool known = true;
    switch (me->button()) {
    case Qt::LeftButton:
        button = TMouseButton::mbLeft;
        break;
    case Qt::RightButton:
        button = TMouseButton::mbRight;
        break;
    case Qt::MiddleButton:
        button = TMouseButton::mbMiddle;
        break;
    default:
        known = false;
    }
    QPointer<ControlPeer> self(this);
    if (IsText() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // As on the platform, a press first gives a text control the focus, running its enter
        // handler once; when the handler passes the focus on at once, the press and what follows
        // until the last button is released do no work of the text's own: no caret, no
        // selection, no drag.
        TForm* form = c->Form();
        if (form && !HoldsFocus()) DispatchEvent([&] { form->FocusControl(c); });
        if (!self || !self->control) return true;
        passive_ = !HoldsFocus();
    }
    const bool passive = passive_;
    if (passive && event->type() == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton) passive_ = false;
    const bool swallow = consume || passive;
    auto* ab = qobject_cast<QAbstractButton*>(widget.data());
    auto mouseDown = [&](TShiftState s) {
        DispatchEvent([&] {
            if (c->OnMouseDown) c->OnMouseDown(c, button, s, x, y);
        });
    };

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!known) return swallow;
        if (consume && (widget->focusPolicy() & Qt::ClickFocus)) widget->setFocus(Qt::MouseFocusReason);
        if (!self || !self->control) return true;
        if (button == TMouseButton::mbLeft) {
            leftDown_ = true;
            if (ab && consume) ab->setDown(true);
        }
        mouseDown(shift);
        return swallow;
    case QEvent::MouseButtonDblClick:
        if (!known) return swallow;
        if (doubleIsPress) {
            if (button == TMouseButton::mbLeft) {
                leftDown_ = true;
                if (ab) ab->setDown(true);
            }
            mouseDown(shift | ssDouble);
            return swallow;
        }
        leftDown_ = false;
        if (button == TMouseButton::mbLeft)
            DispatchEvent([&] {
                if (c->OnDblClick) c->OnDblClick(c);
            });
        if (!self || !self->control) return true;
        mouseDown(shift | ssDouble);
        return swallow;
    case QEvent::MouseButtonRelease: {
        if (!known) return swallow;
        const bool click = button == TMouseButton::mbLeft && leftDown_ && widget->rect().contains(pos) &&
                           kind != ControlKind::ComboBox;
        if (button == TMouseButton::mbLeft) {
            leftDown_ = false;
            if (ab && consume) ab->setDown(false);
        }
        DispatchEvent([&] {
            if (c->OnMouseUp) c->OnMouseUp(c, button, shift, x, y);
        });
        if (!self || !self->control) return true;
        if (click) DispatchEvent([&] { c->Click(); });
        if (self && self->control && kind == ControlKind::CheckBox) backend->MarkDirty(this);
        return swallow;
    }
    case QEvent::MouseMove:
        if (c->OnMouseMove)
            DispatchEvent([&] {
                if (c->OnMouseMove) c->OnMouseMove(c, shift, x, y);
            });
        return passive;
    default:
        return false;
    }
}

}  // namespace vcl::qt
