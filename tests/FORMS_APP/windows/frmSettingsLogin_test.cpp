/*
 * Drives the settings login dialog and the main window's Settings link through real mouse and key
 * events, then checks the texts, the password handling, the hint link and which windows end up
 * open. A modal window is reached by queuing a zero-delay step just before the action that opens
 * it. The step then runs inside that window's own event loop, looks at the state, and closes any
 * settings window with its Exit button so the blocking action can return. The link tests chain
 * such steps, and each one queues the next before it acts, so one step runs in each nested modal
 * window. Message boxes are read back from MsgBox's record rather than answered on screen.
 */
#include "frmSettingsFixture.h"

#include "core/Login.h"
#include "core/Settings.h"
#include "core/storage/CoreError.h"
#include "mainwindow/LinkLabel.h"
#include "mainwindow/frmMain.h"
#include "windows/frmSettingsLogin.h"

#include <QTimer>

#include <functional>

namespace {

// Scans every top-level widget and returns the first visible frmSettings, or null, so a settings
// window that is hidden or closed counts as not open.
frmSettings* OpenSettingsWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<frmSettings*>(widget);
            found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// Same scan for a visible frmSettingsLogin. A login dialog that exists but was hidden, as after a
// right password, yields null.
frmSettingsLogin* OpenLoginWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<frmSettingsLogin*>(widget);
            found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

void ClickOn(QWidget* widget) {
    // Clicks at a fixed point near the top-left corner instead of the default centre, so the click
    // lands on the widget whatever its size.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

template <typename T>
T* ChildOf(QWidget* window, const char* name) {
    // A null window gives a null child instead of a crash. Either way the EXPECT records a failure
    // naming the missing child, and the caller still receives the null.
    T* child = window != nullptr ? window->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs a step once the modal window that the next action opens has started.
void WhenModalOpens(std::function<void()> step) {
    // A zero-delay timer fires on the next pass of whatever event loop is running. When the
    // following action opens a modal window, that window's loop runs the step while it is shown.
    // If nothing opens, the step waits for the next processEvents.
    QTimer::singleShot(0, qApp, std::move(step));
}

// Adds to the settings fixture a login dialog owned by the test, plus helpers that type into it
// and close whatever it opens.
class frmSettingsLoginTest : public frmSettingsTest {
protected:
    // Arguments follow StoreSettings' order: company, application password, its hint, settings
    // password, settings hint. Only the settings pair varies here. An empty password means the
    // Settings link asks for no login.
    void StoreAdminLogin(const QString& password, const QString& hint) const {
        StoreSettings(QStringLiteral("Acme"), QString(), QString(), password, hint);
    }

    // The dialog is shown with show(), not exec(), so the test keeps control. It is made active so
    // key clicks and focus reach it. If the constructor throws, login keeps its previous value,
    // and the unreadable-password test relies on that value still being null.
    void OpenLogin() {
        login = std::make_unique<frmSettingsLogin>();
        login->show();
        QApplication::setActiveWindow(login.get());
        // Records are cleared last so that messages from construction or setup do not count
        // against the test.
        Password()->setFocus();
        MsgBox::ClearRecorded();
    }

    // Looked up afresh on each call, so it always refers to the current dialog's box.
    QLineEdit* Password() const { return ChildOf<QLineEdit>(login.get(), "txtPassword"); }

    // Types the password and ends with Enter or the Login button; a settings window that opens
    // is looked at by inspect and closed by its Exit.
    void LogIn(const QString& password, bool byEnter, const std::function<void()>& inspect) {
        // Must be queued before the keys are sent: Enter or Login then opens the settings window
        // modally, and this step runs inside it. The step calls inspect first, then clicks Exit so
        // the login handler can return.
        WhenModalOpens([inspect] {
            if (inspect) {
                inspect();
            }
            if (frmSettings* settings = OpenSettingsWindow()) {
                ClickOn(ChildOf<QVButton>(settings, "btnExit"));
            }
        });
        QTest::keyClicks(Password(), password);
        if (byEnter) {
            QTest::keyClick(Password(), Qt::Key_Return);
        } else {
            ClickOn(ChildOf<QVButton>(login.get(), "btnLogin"));
        }
        // When no window opened, the step runs now, so it cannot act on a later one.
        QApplication::processEvents();
    }

    // The dialog is destroyed before the base fixture's cleanup runs.
    void TearDown() override {
        login.reset();
        frmSettingsTest::TearDown();
    }

    // Owns the dialog created by OpenLogin. It is null before the first call and stays null when
    // construction throws.
    std::unique_ptr<frmSettingsLogin> login;
};

TEST_F(frmSettingsLoginTest, ShowsItsTextsAndAMaskedLimitedPasswordBox) {
    StoreAdminLogin(QStringLiteral("Admin42"), QString());
    OpenLogin();
    EXPECT_EQ(login->windowTitle(), QStringLiteral("Quorvane Lite :: Login"));
    EXPECT_TRUE(login->isModal());
    EXPECT_EQ(ChildOf<QLabel>(login.get(), "lblLabels")->text(),
              QStringLiteral("This Application settings is password protected. Enter the "
                             "password below to view or modify settings."));
    EXPECT_EQ(ChildOf<QLabel>(login.get(), "lblQuorvaneVersionInfo")->text(),
              QStringLiteral("Version 1.0 (1006)"));
    EXPECT_EQ(ChildOf<LinkLabel>(login.get(), "lblLnkForgotPassword")->text(),
              QStringLiteral("Forgot Password!"));
    EXPECT_EQ(ChildOf<QVButton>(login.get(), "btnLogin")->Caption(), QStringLiteral("Login"));
    EXPECT_EQ(ChildOf<QVButton>(login.get(), "btnExit")->Caption(), QStringLiteral("Exit"));
    EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);
    // Forty characters typed leave thirty, which shows the box caps its length at 30.
    QTest::keyClicks(Password(), QString(40, u'x'));
    EXPECT_EQ(Password()->text().size(), 30);
}

TEST_F(frmSettingsLoginTest, WrongPasswordKeepsTheWindowWithAnEmptyFocusedBox) {
    StoreAdminLogin(QStringLiteral("Admin42"), QString());
    struct Case {
        const char* typed;
        bool byEnter;
    };
    // Wrong case, a trailing space and an empty box must all be refused, so the comparison is
    // exact. Both Enter and the button are covered.
    const Case cases[] = {{"admin42", true}, {"Admin42 ", false}, {"", true}};
    OpenLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MsgBox::ClearRecorded();
        // This flag becomes true only if a settings window is visible when the queued step runs.
        bool settingsOpened = false;
        LogIn(QString::fromLatin1(c.typed), c.byEnter,
              [&settingsOpened] { settingsOpened = OpenSettingsWindow() != nullptr; });
        const MsgBox::Shown shown = OnlyMessage();
        EXPECT_EQ(shown.text, QStringLiteral("Password is incorrect!"));
        EXPECT_EQ(shown.title, QStringLiteral("Login Failed"));
        EXPECT_EQ(shown.icon, MsgBox::Icon::Exclamation);
        EXPECT_TRUE(Password()->text().isEmpty());
        // Focus returns to the emptied box so the next attempt can be typed at once.
        EXPECT_EQ(QApplication::focusWidget(), Password());
        EXPECT_TRUE(login->isVisible());
        EXPECT_FALSE(settingsOpened);
    }
}

TEST_F(frmSettingsLoginTest, RightPasswordHidesTheLoginWhileTheSettingsWindowIsOpen) {
    StoreAdminLogin(QStringLiteral("Admin42"), QString());
    for (const bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "Enter" : "Login button");
        // A fresh dialog for each way of submitting, because the previous one stays hidden after a
        // right password.
        OpenLogin();
        bool loginHidden = false;
        bool settingsShown = false;
        // Checked while the settings window is modal: the login must already be hidden at that
        // point.
        LogIn(QStringLiteral("Admin42"), byEnter, [&] {
            loginHidden = !login->isVisible();
            settingsShown = OpenSettingsWindow() != nullptr;
        });
        EXPECT_TRUE(loginHidden);
        EXPECT_TRUE(settingsShown);
        // After the settings window's Exit, the login stays hidden and no settings window remains.
        EXPECT_FALSE(login->isVisible());
        EXPECT_EQ(OpenSettingsWindow(), nullptr);
        EXPECT_TRUE(MsgBox::Recorded().empty());
    }
}

TEST_F(frmSettingsLoginTest, ForgotPasswordShowsTheSettingsHint) {
    struct Case {
        const char* hint;
        const char* expected;
    };
    // An empty hint gives a fixed notice. A set hint follows a heading and two CR-LF pairs.
    const Case cases[] = {
        {"", "No Password hint has been set!"},
        {"The admin cupboard", "Your password hint:\r\n\r\nThe admin cupboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        StoreAdminLogin(QStringLiteral("Admin42"), QString::fromLatin1(c.hint));
        OpenLogin();
        ClickOn(ChildOf<LinkLabel>(login.get(), "lblLnkForgotPassword"));
        const MsgBox::Shown shown = OnlyMessage();
        EXPECT_EQ(shown.text, QString::fromLatin1(c.expected));
        EXPECT_EQ(shown.title, QStringLiteral("Password Hint"));
        EXPECT_EQ(shown.icon, MsgBox::Icon::Exclamation);
    }
}

TEST_F(frmSettingsLoginTest, ExitOpensNothing) {
    StoreAdminLogin(QStringLiteral("Admin42"), QString());
    OpenLogin();
    // A right password is typed, but Exit still closes the dialog as rejected and opens nothing.
    QTest::keyClicks(Password(), QStringLiteral("Admin42"));
    ClickOn(ChildOf<QVButton>(login.get(), "btnExit"));
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(login->result(), QDialog::Rejected);
    EXPECT_EQ(OpenSettingsWindow(), nullptr);
}

// A settings password that could not be read is not an empty one: the window does not open.
TEST_F(frmSettingsLoginTest, UnreadablePasswordOpensNoLoginWindow) {
    StoreAdminLogin(QStringLiteral("Admin42"), QStringLiteral("The admin cupboard"));
    // Replaces the database file with bytes that are not a database, so the dialog's read of the
    // settings password fails during construction.
    program.WriteFile(QStringLiteral("Data/quorvane.sys.qvd"), "no database");
    // The throw comes out of make_unique, so login is never assigned and no window is shown.
    EXPECT_THROW(OpenLogin(), CoreError);
    EXPECT_EQ(login, nullptr);
    EXPECT_EQ(OpenLoginWindow(), nullptr);
    EXPECT_TRUE(MsgBox::Recorded().empty());
}

// The password was read, but by the time it is typed the stored values cannot be read: the error
// is shown as the main window's links show theirs, and nothing opens to be saved over them.
TEST_F(frmSettingsLoginTest, SettingsThatCannotBeReadAfterTheLoginAreReportedAndNotOpened) {
    StoreSettings(QStringLiteral("Acme"), QStringLiteral("Open1234"),
                  QStringLiteral("the usual bakery word"), QStringLiteral("Admin42"),
                  QStringLiteral("The admin cupboard"));
    // A snapshot of the stored values, compared at the end to show the failed login wrote nothing.
    const QVariantList stored = StoredSettings();
    OpenLogin();
    // Renamed after the dialog has read the password, so only the read at login time fails.
    program.SetConfigValue(QStringLiteral("DATABASE"), QStringLiteral("gone.qvd"));
    // Cleared so that the last log line comes from this login.
    program.ClearLog();
    bool settingsShown = false;
    LogIn(QStringLiteral("Admin42"), true,
          [&settingsShown] { settingsShown = OpenSettingsWindow() != nullptr; });

    EXPECT_FALSE(settingsShown);
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(login->result(), QDialog::Rejected);
    const QString description =
        QStringLiteral("The settings could not be read from the database named gone.qvd; see "
                       "the application log for the cause.");
    const MsgBox::Shown shown = OnlyMessage();
    EXPECT_EQ(shown.text,
              QStringLiteral("An error occured in the application.\r\n\r\nError Message:\r\n") +
                  description);
    EXPECT_EQ(shown.title, QStringLiteral("Quorvane Lite"));
    EXPECT_EQ(shown.icon, MsgBox::Icon::Critical);
    // The log line ends with the handler name, a tab and the same description the box shows.
    EXPECT_TRUE(
        program.LogLines().constLast().endsWith(QStringLiteral("\tbtnLogin_Click\t") + description))
        << program.LogText().toStdString();

    // Restoring the name lets the stored values be read again for the comparison.
    program.SetConfigValue(QStringLiteral("DATABASE"), QStringLiteral("quorvane.sys.qvd"));
    EXPECT_EQ(StoredSettings(), stored);
}

// The main window's Settings link, with and without a settings password.
class frmSettingsLinkTest : public frmSettingsLoginTest {
protected:
    void SetUp() override {
        // Set before the base SetUp and before frmMain is built.
        qputenv("QUORVANE_TEST_CAMERA", "0");
        frmSettingsLoginTest::SetUp();
        main = std::make_unique<frmMain>();
        // Loaded before being shown. The records are then cleared so messages from loading do not
        // count.
        main->Load();
        main->show();
        MsgBox::ClearRecorded();
    }
    void TearDown() override {
        main.reset();
        frmSettingsLoginTest::TearDown();
    }

    // Clicks the link; steps run one after the other inside the modal windows it opens.
    void ClickSettingsLink(std::vector<std::function<void()>> steps) {
        // The steps and the chaining function are shared, so every copy queued on a timer reaches
        // the same list. The function also holds itself so it can queue its own next run.
        auto remaining = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        auto next = std::make_shared<std::function<void()>>();
        *next = [remaining, next] {
            // Once the steps run out, nothing more is queued, so no stray step is left pending.
            if (remaining->empty()) {
                return;
            }
            // The front step is copied before it is erased, because erasing destroys the original.
            const std::function<void()> step = remaining->front();
            remaining->erase(remaining->begin());
            // The next step is queued before this one acts, because this step's action may open
            // another modal window whose loop then runs it. With two steps, step one presses Enter
            // on a right password, the settings window opens, and step two runs inside it.
            WhenModalOpens(*next);
            step();
        };
        // The first step is queued before the click that opens the first modal window.
        WhenModalOpens(*next);
        ClickOn(ChildOf<LinkLabel>(main.get(), "lblLnkSettings"));
    }

    std::unique_ptr<frmMain> main;
};

TEST_F(frmSettingsLinkTest, WithoutSettingsPasswordTheSettingsWindowOpensDirectly) {
    StoreAdminLogin(QString(), QString());
    bool mainHidden = false;
    bool settingsShown = false;
    // Starts true, so the check fails if the step never ran.
    bool loginShown = true;
    ClickSettingsLink({[&] {
        mainHidden = !main->isVisible();
        settingsShown = OpenSettingsWindow() != nullptr;
        loginShown = OpenLoginWindow() != nullptr;
        ClickOn(ChildOf<QVButton>(OpenSettingsWindow(), "btnExit"));
    }});
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(settingsShown);
    EXPECT_FALSE(loginShown);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(frmSettingsLinkTest, WithSettingsPasswordTheLoginComesFirstAndTheMainWindowComesBack) {
    StoreAdminLogin(QStringLiteral("Admin42"), QString());
    struct Case {
        const char* what;
        const char* typed;
        bool opensSettings;
    };
    // A right password leads to settings. A wrong one leaves the login open to be exited. The last
    // case exits without typing.
    const Case cases[] = {
        {"right password", "Admin42", true},
        {"wrong password, then Exit", "nope", false},
        {"Exit at once", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool mainHidden = false;
        bool settingsShown = false;
        std::vector<std::function<void()>> steps;
        steps.emplace_back([&] {
            mainHidden = !main->isVisible();
            frmSettingsLogin* shown = OpenLoginWindow();
            // An ASSERT inside the lambda leaves only the lambda, not the test.
            ASSERT_NE(shown, nullptr);
            if (c.typed == nullptr) {
                ClickOn(ChildOf<QVButton>(shown, "btnExit"));
                return;
            }
            QLineEdit* box = ChildOf<QLineEdit>(shown, "txtPassword");
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Runs on the next pass of whatever loop is active after step one. It closes the settings
        // window if one opened, otherwise the login still shown after a wrong password.
        steps.emplace_back([&] {
            settingsShown = OpenSettingsWindow() != nullptr;
            if (frmSettings* settings = OpenSettingsWindow()) {
                ClickOn(ChildOf<QVButton>(settings, "btnExit"));
            } else if (frmSettingsLogin* shown = OpenLoginWindow()) {
                ClickOn(ChildOf<QVButton>(shown, "btnExit"));
            }
        });
        ClickSettingsLink(std::move(steps));
        EXPECT_TRUE(mainHidden);
        EXPECT_EQ(settingsShown, c.opensSettings);
        EXPECT_TRUE(main->isVisible());
        // Whatever path was taken, both dialogs are closed and the main window is back.
        EXPECT_EQ(OpenLoginWindow(), nullptr);
        EXPECT_EQ(OpenSettingsWindow(), nullptr);
    }
}

// In the running program, closing the settings windows while the main window is hidden must not
// end it.
TEST_F(frmSettingsLinkTest, TheProgramRunsOnAfterTheSettingsWindowsClose) {
    for (const bool withPassword : {false, true}) {
        SCOPED_TRACE(withPassword ? "through the login" : "directly");
        StoreAdminLogin(withPassword ? QStringLiteral("Admin42") : QString(), QString());
        bool endedByItself = true;
        // The link is clicked from inside QApplication::exec, as in the running program. If
        // closing the last visible window quit the application, exec would return on its own.
        QTimer::singleShot(0, qApp, [&] {
            std::vector<std::function<void()>> steps;
            if (withPassword) {
                steps.emplace_back([] {
                    QLineEdit* box = ChildOf<QLineEdit>(OpenLoginWindow(), "txtPassword");
                    QTest::keyClicks(box, QStringLiteral("Admin42"));
                    QTest::keyClick(box, Qt::Key_Return);
                });
            }
            steps.emplace_back([] { ClickOn(ChildOf<QVButton>(OpenSettingsWindow(), "btnExit")); });
            ClickSettingsLink(std::move(steps));
            // Queued only after ClickSettingsLink returns, that is, after its windows have closed.
            // If exec returns 7 and the flag was cleared, nothing ended the loop before this
            // timer.
            QTimer::singleShot(50, qApp, [&endedByItself] {
                endedByItself = false;
                QApplication::exit(7);
            });
        });
        EXPECT_EQ(QApplication::exec(), 7);
        EXPECT_FALSE(endedByItself);
        EXPECT_TRUE(main->isVisible());
    }
}

TEST_F(frmSettingsLoginTest, ASettingsRoundTripIsReadBackAndGuardsTheNextLogin) {
    // Starts from the fixture's settings window; each Open below reads the values stored so far.
    Open();
    Set("txtCompanyName", QStringLiteral("O'Neil's Bakery"));
    Set("txtPassword", QStringLiteral("Open1234"));
    Set("txtConfPassword", QStringLiteral("Open1234"));
    Set("txtHint", QStringLiteral("the usual bakery word"));
    Set("txtSettingsPassword", QStringLiteral("Adm1n!"));
    Set("txtSettingsRetypePassword", QStringLiteral("Adm1n!"));
    Set("txtSettingsPasswordHint", QStringLiteral("admin cupboard note"));
    Click(Button("btnSave"));
    ASSERT_FALSE(window->isVisible());
    EXPECT_TRUE(MsgBox::Recorded().empty());

    // A second database holding the same settings, then chosen by name.
    ASSERT_EQ(DBManager().Backup(program.DataFolder() + QStringLiteral("second.qvd")), QString());
    Open();
    Set("txtDatabaseName", QStringLiteral("second.qvd"));
    Click(Button("btnSave"));
    ASSERT_FALSE(window->isVisible());
    EXPECT_EQ(Settings().GetDatabaseName(), QStringLiteral("second.qvd"));

    // The next start reads everything back.
    Open();
    EXPECT_EQ(Box("txtCompanyName")->text(), QStringLiteral("O'Neil's Bakery"));
    EXPECT_EQ(Box("txtPassword")->text(), QStringLiteral("Open1234"));
    EXPECT_EQ(Box("txtHint")->text(), QStringLiteral("the usual bakery word"));
    EXPECT_EQ(Box("txtSettingsPassword")->text(), QStringLiteral("Adm1n!"));
    EXPECT_EQ(Box("txtSettingsPasswordHint")->text(), QStringLiteral("admin cupboard note"));
    EXPECT_EQ(Box("txtDatabaseName")->text(), QStringLiteral("second.qvd"));
    Click(Button("btnExit"));
    // The application login is checked against the first password saved above.
    Login application;
    application.Initialize();
    EXPECT_TRUE(application.Authenticate(QStringLiteral("Open1234")));

    OpenLogin();
    // An empty box is refused now that a settings password is stored.
    LogIn(QString(), true, {});
    EXPECT_EQ(OnlyMessage().text, QStringLiteral("Password is incorrect!"));
    MsgBox::ClearRecorded();
    ClickOn(ChildOf<LinkLabel>(login.get(), "lblLnkForgotPassword"));
    EXPECT_EQ(OnlyMessage().text, QStringLiteral("Your password hint:\r\n\r\nadmin cupboard note"));
    MsgBox::ClearRecorded();
    bool settingsShown = false;
    // The new settings password is accepted through the Login button.
    LogIn(QStringLiteral("Adm1n!"), false,
          [&settingsShown] { settingsShown = OpenSettingsWindow() != nullptr; });
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(MsgBox::Recorded().empty());
}

} // namespace
