/*
 * Builds the login window and runs each login attempt from it. The controls are laid over a
 * background picture, and their creation order decides what lies on top. Form_Load reads the
 * settings file, which may end the program, and fills in a remembered user name. A login starts
 * from the button, from Enter or from key 13, and always goes through LoginUser, which hands the
 * typed fields to the shared login routine. On success, succeed opens the main window once and
 * closes this one.
 */
#include "gui/windows/frm_splash.h"

#include <QCheckBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "gui/windows/frm_about.h"
#include "core/login.h"
#include "core/settings.h"
#include "gui/look/fonts_and_controls.h"
#include "gui/look/twips.h"
#include "gui/windows/window_keys.h"

namespace vistrel {

namespace {

// Every caption on this window is a transparent label in 6.75-point Verdana, so it lets the
// picture show through.
QLabel* smallLabel(QWidget* parent, const QString& text) {
    QLabel* l = transparentLabel(parent, text);
    l->setFont(verdana(6.75));
    return l;
}

QPushButton* button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setFont(verdana(8.25));
    return b;
}

}  // namespace

// With only the custom and title hints, the dialog has a title bar but no close, minimise or
// maximise box, so it can only be left through the two buttons.
frmSplash::frmSplash(AppContext& ctx, std::function<void()> openMainWindow, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ctx_(ctx),
      openMainWindow_(std::move(openMainWindow)) {
    setWindowTitle(QStringLiteral("Vistrel Inloggning"));
    // Sizes and positions are design units converted by px; the window cannot be resized by the
    // user.
    setFixedSize(px(6525), px(4860));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // The picture first, so everything else lies over it.
    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/login_background.png")));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Form_Load later stretches the picture to the window's own rectangle, so this height is not
    // the one it keeps.
    place(Image1, 0, 0, 6525, 4890);

    // Created in the design's tab order.
    Label1 = smallLabel(this, QStringLiteral("Användarnamn:"));
    place(Label1, 3360, 1455, 2700, 210);
    txtUsername = new QLineEdit(this);
    place(txtUsername, 3360, 1680, 2700, 300);

    Label2 = smallLabel(this, QStringLiteral("Lösenord:"));
    place(Label2, 3360, 2085, 2700, 210);
    txtPassword = new QLineEdit(this);
    // Password mode hides the typed characters; the style sheet sets which character is drawn in
    // their place.
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    place(txtPassword, 3360, 2310, 2700, 300);

    Submit = button(this, QStringLiteral("Logga in"));
    place(Submit, 5085, 3060, 975, 330);

    chkSaveUsername = new QCheckBox(this);
    place(chkSaveUsername, 3360, 2715, 240, 240);
    Label3 = smallLabel(this, QStringLiteral("Spara användarnamn"));
    place(Label3, 3630, 2730, 2430, 210);

    Label4 = smallLabel(this, QStringLiteral("Kontakt"));
    place(Label4, 360, 3885, 1500, 210);
    lblSupportInfo = smallLabel(this, QString());
    lblSupportInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblSupportInfo, 360, 4095, 4500, 450);

    Command1 = button(this, QStringLiteral("Avsluta"));
    place(Command1, 5085, 4275, 975, 330);

    // Tab moves from user name to password, to the login button, to the checkbox and then to the
    // quit button.
    declareLoginKeys({txtUsername, txtPassword, Submit, chkSaveUsername, Command1});

    connect(Submit, &QPushButton::clicked, this, [this] { Submit_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

// Called from the constructor and again by Form_Load for a remembered user, each time with the
// whole focus order.
void frmSplash::declareLoginKeys(const std::vector<QWidget*>& focusOrder) {
    // Enter anywhere in the window is the typed key 13, unless a focused
    // button takes it; "Logga in" is not drawn as the default button.
    declareKeys(*this, {.focusOrder = focusOrder, .enter = {{this, [this] { Form_KeyPress(13); }}}});
}

void frmSplash::Form_Load() {
    // No settings means the program is ending, so focus, centring and the support text are
    // skipped; WindowHub::start then checks programEnd and never shows the window.
    std::optional<RememberedUser> settings = CheckSettingsFile(ctx_);
    if (!settings)
        return;  // the program is ending
    QWidget* first = txtUsername;
    // For a remembered user the name is filled in and the box ticked, so typing starts in the
    // password box.
    if (settings->remembered) {
        txtUsername->setText(QString::fromStdString(settings->username));
        chkSaveUsername->setChecked(true);
        // The password comes first and the user name last.
        declareLoginKeys({txtPassword, Submit, chkSaveUsername, Command1, txtUsername});
        first = txtPassword;
    }

    // Two lines of text: phone and fax on the first, the e-mail address on the second.
    lblSupportInfo->setText(QStringLiteral("Telefon: ") + QString::fromUtf8(maker::kPhone) +
                            QStringLiteral(" | Fax: ") + QString::fromUtf8(maker::kFax) +
                            QStringLiteral("\nE-post: ") + QString::fromUtf8(maker::kSupportMail));
    Image1->setGeometry(rect());

    // The window's own screen is used when it has one, otherwise the primary screen; with neither,
    // the window is left where it is.
    first->setFocus(Qt::OtherFocusReason);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

// Quitting goes through programEnd instead of closing only this window.
void frmSplash::Command1_Click() {
    ctx_.programEnd.end();
}

void frmSplash::Submit_Click() {
    LoginUser();
}

// Every key other than 13 is ignored.
void frmSplash::Form_KeyPress(int keyAscii) {
    if (keyAscii == 13)
        LoginUser();
}

void frmSplash::LoginUser() {
    LoginFields fields;
    fields.username = txtUsername->text().toStdString();
    fields.password = txtPassword->text().toStdString();
    fields.saveUsername = chkSaveUsername->isChecked();
    // The window does not handle the result itself; only a successful login calls succeed through
    // this callback.
    vistrel::LoginUser(ctx_, fields, [this] { succeed(); });
}

void frmSplash::succeed() {
    // The main window opens before this one closes, so the program never
    // stands for a moment without a window. An answer may succeed more than
    // once; the main window opens only the first time.
    if (!mainWindowOpened_ && openMainWindow_) {
        // The flag is set before the call, so a second success that arrives while the main window
        // is opening does not open it again.
        mainWindowOpened_ = true;
        openMainWindow_();
    }
    // The login window closes on every success, even when the main window was already open.
    close();
}

}  // namespace vistrel
