/*
 * Runs the settings dialog for the display name, two password and hint pairs, the database name
 * and the logo, across three tabs that ShowTab switches. The constructor fills the fields from the
 * stored settings row and then from the Settings object and the logo folder. Save runs
 * FindInvalidField, then FindUnusableDatabase, then the logo replacement, then
 * Settings::SaveSettings, and stops at the first failure. strStoredDatabaseName, recorded while
 * loading, lets the database check skip an unchanged name.
 */
#include "frmSettings.h"

#include "core/DBManager.h"
#include "core/DatabaseIndexes.h"
#include "core/Settings.h"
#include "core/basCommon.h"
#include "core/storage/CoreError.h"
#include "mainwindow/KeyboardKeys.h"
#include "mainwindow/MsgBox.h"
#include "mainwindow/QVButton.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QSaveFile>

#include <exception>
#include <optional>

namespace {

// The one spelling the logo is written under; PlaceLogo deletes any other case spelling of it in
// the logo folder.
const QString LogoName = QStringLiteral("Logo.jpg");

QString LogoFolder() {
    return basCommon::GetBaseFolder() + QStringLiteral("/Images/Logo");
}

QString DescriptionOf(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Texts of 1 to (minimum - 1) characters are too short; an empty text passes.
bool TooShort(const QString& text, int minimum) {
    return !text.isEmpty() && text.size() < minimum;
}

// The match is case-sensitive, and an empty hint or password never fails it; e.g. hint "reminder
// abc123" with password "abc" fails, with password "ABC" passes.
bool HintHoldsPassword(const QString& hint, const QString& password) {
    return !hint.isEmpty() && !password.isEmpty() && hint.contains(password, Qt::CaseSensitive);
}

} // namespace

// Form_Load lets a failed read of the settings row escape, so constructing this dialog can throw
// before it is ever shown.
frmSettings::frmSettings(QWidget* parent)
    : QDialog(parent) {
    KeyboardKeys::KeepOpenOnEscape(this);
    BuildWindow();
    Form_Load();
}

frmSettings::~frmSettings() = default;

// The lookup ignores case, so a stored "logo.JPG" is found even though new logos are written as
// "Logo.jpg".
QString frmSettings::LogoFile() {
    return basCommon::FindFileIgnoringCase(LogoFolder(), LogoName);
}

void frmSettings::Form_Load() {
    // Values that could not be read are not shown as empty ones, which Save would then store
    // over both passwords: the window does not open, and the error reaches the caller.
    ShowTableRow(Settings().ReadTableRow());
    try {
        LoadFields();
    } catch (const std::exception& error) {
        basCommon::WriteLog(DescriptionOf(error), QStringLiteral("frmSettings-Form_Load"));
    }
    btnTabApplication_Click();
}

// Both password boxes get the stored value, so an untouched form passes the retype checks on Save.
void frmSettings::ShowTableRow(const Settings::TableRow& stored) {
    txtCompanyName->setText(stored.CompanyName);
    txtPassword->setText(stored.Password);
    txtConfPassword->setText(stored.Password);
    txtHint->setText(stored.Hint);
    txtSettingsPassword->setText(stored.AdminPassword);
    txtSettingsRetypePassword->setText(stored.AdminPassword);
    txtSettingsPasswordHint->setText(stored.AdminHint);
}

// The database name as loaded is kept in strStoredDatabaseName; FindUnusableDatabase compares
// against it and skips migration when the name is unchanged.
void frmSettings::LoadFields() {
    Settings settings;
    ShowStoredLogo();
    if (basCommon::FileExists(LogoFile())) {
        QVLogo->SetCaption(QStringLiteral("Change Logo"));
    }
    strStoredDatabaseName = settings.GetDatabaseName();
    txtDatabaseName->setText(strStoredDatabaseName);
    txtApplicationDataPath->setText(basCommon::GetDataFolder());
    txtPurgeStartDate->setText(settings.GetPurgeStartDate().toString(QStringLiteral("dd-MM-yyyy")));
}

void frmSettings::btnTabApplication_Click() {
    ShowTab(Tab::Application);
}

void frmSettings::btnTabAdministration_Click() {
    ShowTab(Tab::Administration);
}

void frmSettings::btnTabUtility_Click() {
    ShowTab(Tab::Utility);
}

// Only the chosen page is visible and its button disabled; Tab from the page's last field goes to
// Save and then Exit.
void frmSettings::ShowTab(Tab tab) {
    struct Page {
        Tab tab;
        QGroupBox* frame;
        QVButton* button;
        QWidget* lastField;
        QWidget* firstField;
    };
    const Page pages[] = {
        {Tab::Application, fraTabApplication, btnTabApplication, txtHint, txtCompanyName},
        {Tab::Administration, fraTabAdministration, btnTabAdministration, txtSettingsPasswordHint,
         txtSettingsPassword},
        {Tab::Utility, fraTabUtility, btnTabUtility, txtDatabaseName, txtBackupPath},
    };
    for (const Page& page : pages) {
        const bool active = page.tab == tab;
        page.frame->setVisible(active);
        page.button->SetEnabled(!active);
        if (active) {
            page.frame->raise();
            // Each page is placed just below the row of tab buttons, using the Application
            // button's height as that row's height.
            page.frame->move(0, btnTabApplication->height());
            setTabOrder(page.lastField, btnSave);
            setTabOrder(btnSave, btnExit);
            // Before the window is shown the focus is only remembered; that is enough.
            page.firstField->setFocus();
        }
    }
}

// Returns true with the message, tab and field of the first failing check, in array order. On
// false the message is left untouched, but tab and field still point at the database name.
bool frmSettings::FindInvalidField(QString* message, Tab* tab, QLineEdit** field) const {
    struct Check {
        bool fails;
        const char* message;
        Tab tab;
        QLineEdit* field;
    };
    const QString hint = txtHint->text();
    const QString password = txtPassword->text();
    const QString adminHint = txtSettingsPasswordHint->text();
    const QString adminPassword = txtSettingsPassword->text();
    // The display name fails only when its trimmed text is exactly one character: " A " fails,
    // while an empty or all-blank name passes.
    const Check checks[] = {
        {txtCompanyName->text().trimmed().size() == 1,
         "Display Name cannot be less than 2 characters!", Tab::Application, txtCompanyName},
        {TooShort(password, 3), "Password cannot be lesser than 3 characters!", Tab::Application,
         txtPassword},
        {password != txtConfPassword->text(), "Password and the retyped password does not match!",
         Tab::Application, txtConfPassword},
        {TooShort(hint, 10), "Password Hint cannot be less than 10 characters!", Tab::Application,
         txtHint},
        {HintHoldsPassword(hint, password), "Password Hint cannot contain the password!",
         Tab::Application, txtHint},
        {TooShort(adminPassword, 3), "Password cannot be lesser than 3 characters!",
         Tab::Administration, txtSettingsPassword},
        {adminPassword != txtSettingsRetypePassword->text(),
         "Password and retyped password does not match!", Tab::Administration,
         txtSettingsRetypePassword},
        {TooShort(adminHint, 10), "Password Hint cannot be less than 10 characters!",
         Tab::Administration, txtSettingsPasswordHint},
        {HintHoldsPassword(adminHint, adminPassword), "Password Hint cannot contain the password!",
         Tab::Administration, txtSettingsPasswordHint},
        {txtDatabaseName->text().isEmpty(), "Please specify the database name!", Tab::Utility,
         txtDatabaseName},
    };
    for (const Check& check : checks) {
        if (check.fails) {
            *message = QString::fromUtf8(check.message);
            *tab = check.tab;
            *field = check.field;
            return true;
        }
    }
    // The database checks run only when everything before them passed.
    *tab = Tab::Utility;
    *field = txtDatabaseName;
    const QString path = DatabasePath();
    if (!basCommon::FileExists(path)) {
        *message = QStringLiteral("Specified database dose not exist!");
        return true;
    }
    DBManager database;
    database.SetDatabaseName(txtDatabaseName->text());
    // Reached only when the file exists; the DBManager is pointed at the typed name to test its
    // contents.
    if (!database.IsDatabaseValid()) {
        *message = QStringLiteral("The file  \"") + path +
                   QStringLiteral("\" is not a valid Quorvane Lite database!");
        return true;
    }
    return false;
}

// Returns true when the typed database differs from the stored one and cannot be used. For Newer
// and Unreadable the message is whatever CheckAndMigrate put there; for Failed it is replaced with
// a retry notice.
bool frmSettings::FindUnusableDatabase(QString* message, Tab* tab, QLineEdit** field) {
    const QString name = txtDatabaseName->text();
    if (name == strStoredDatabaseName) {
        return false;
    }
    *tab = Tab::Utility;
    *field = txtDatabaseName;
    // Save sends the desk to this register at once, so what start-up refuses is refused here,
    // and an older one is migrated before the first check-in goes into it.
    switch (DatabaseIndexes::CheckAndMigrate(name, message)) {
    case DatabaseIndexes::Migration::Current:
    case DatabaseIndexes::Migration::Migrated:
        return false;
    case DatabaseIndexes::Migration::Failed:
        *message = QStringLiteral("The database named ") + name +
                   QStringLiteral(" could not be brought to this version of Quorvane Lite now; "
                                  "another workstation may be using it (see the application log "
                                  "for the cause). Please try again later.");
        return true;
    case DatabaseIndexes::Migration::Newer:
    case DatabaseIndexes::Migration::Unreadable:
        return true;
    }
    // Any result not listed in the switch counts as unusable.
    return true;
}

QString frmSettings::DatabasePath() const {
    return basCommon::GetDataFolder() + txtDatabaseName->text();
}

// The migration in FindUnusableDatabase runs only after every field check passed. Each true return
// from either check sets field, which the focus step relies on.
void frmSettings::btnSave_Click() {
    try {
        QString message;
        Tab tab = Tab::Application;
        QLineEdit* field = nullptr;
        if (FindInvalidField(&message, &tab, &field) ||
            FindUnusableDatabase(&message, &tab, &field)) {
            MsgBox::Show(this, message, MsgBox::Buttons::OK, MsgBox::Icon::Information,
                         QStringLiteral("Invalid Data"));
            ShowTab(tab);
            field->setFocus();
            return;
        }
        // Only a chosen path longer than one character leads to the logo being replaced.
        if (strLogoFile.size() > 1) {
            // A failure here throws past SaveSettings, so the settings stay as they were and the
            // dialog stays open.
            SaveChosenLogo();
        }
        // The texts as typed: the store binds them, so apostrophes are kept.
        const bool saved = Settings().SaveSettings(
            txtCompanyName->text(), txtPassword->text(), txtHint->text(),
            txtSettingsPassword->text(), txtSettingsPasswordHint->text(), txtDatabaseName->text());
        // accept closes the dialog with an accepted result; a false result leaves the dialog open
        // with a notice.
        if (saved) {
            accept();
            return;
        }
        MsgBox::Show(this,
                     QStringLiteral("Settings could not be updated! Try restarting the "
                                    "Application!"),
                     MsgBox::Buttons::OK, MsgBox::Icon::Information,
                     QStringLiteral("Invalid Data"));
    } catch (const std::exception& error) {
        // Failures are only logged; the user sees no message and the dialog stays open.
        basCommon::WriteLog(DescriptionOf(error), QStringLiteral("btnSave_Click"));
    }
}

// The stored logo is kept in memory while the new one goes in, and put back when the new one
// cannot be placed (copied, renamed or its folder synced), so a save that stops keeps the old
// logo; one that goes on stores the new logo with the settings.
void frmSettings::SaveChosenLogo() {
    const QString folder = LogoFolder();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw CoreError(QStringLiteral("Path not found: ") + folder);
    }
    const QString old = LogoFile();
    // Stays empty when no logo was stored, which tells PutBackLogo there is nothing to restore.
    std::optional<QByteArray> oldBytes;
    if (basCommon::FileExists(old)) {
        QFile file(old);
        if (!file.open(QIODevice::ReadOnly)) {
            throw CoreError(QStringLiteral("Cannot read ") + old + QStringLiteral(": ") +
                            file.errorString());
        }
        oldBytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw CoreError(QStringLiteral("Cannot read ") + old + QStringLiteral(": ") +
                            file.errorString());
        }
    }
    // The target always uses the canonical spelling, so it can differ from old in case only.
    const QString target = folder + u'/' + LogoName;
    try {
        PlaceLogo(folder, target);
    } catch (const std::exception&) {
        // The error is rethrown after the restore so btnSave_Click logs it and skips SaveSettings.
        PutBackLogo(target, old, oldBytes);
        throw;
    }
}

// The copy, then no other spelling of the name may hide the new logo.
void frmSettings::PlaceLogo(const QString& folder, const QString& target) const {
    basCommon::CopyFile(strLogoFile, target);
    // Hidden files are listed too; with "Logo.jpg" and "LOGO.JPG" present, only "LOGO.JPG" is
    // removed.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        if (file != LogoName && file.compare(LogoName, Qt::CaseInsensitive) == 0 &&
            !QFile::remove(folder + u'/' + file)) {
            throw CoreError(QStringLiteral("Permission denied: ") + folder + u'/' + file);
        }
    }
}

// What cannot be put back is logged beside the failure that stopped the save.
void frmSettings::PutBackLogo(const QString& target, const QString& old,
                              const std::optional<QByteArray>& oldBytes) {
    bool putBack = true;
    // The new file is deleted when there was no old logo or the old one had another spelling; e.g.
    // old "logo.JPG", target "Logo.jpg": the target goes and logo.JPG is rewritten. When old
    // equals target, writing the old bytes over it is enough.
    if (!oldBytes || old != target) {
        putBack = !QFile::exists(target) || QFile::remove(target);
    }
    if (oldBytes) {
        QSaveFile file(old);
        // putBack sits last in the chain so the old bytes are still written when the removal
        // failed; QSaveFile replaces the file only on commit.
        putBack = file.open(QIODevice::WriteOnly) && file.write(*oldBytes) == oldBytes->size() &&
                  file.commit() && putBack;
    }
    if (!putBack) {
        basCommon::WriteLog(QStringLiteral("The stored logo could not be put back: ") + old,
                            QStringLiteral("btnSave_Click"));
    }
}

void frmSettings::btnExit_Click() {
    // Closes with a rejected result; nothing typed is stored.
    reject();
}
