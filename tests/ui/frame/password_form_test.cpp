// The password form: confirm mode insists on two equal entries.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/password_form.h"

namespace dorirav::testing {

namespace {

// Types into the form's edits and presses OK once the form is showing.
void TypeAndAccept(TKARUPasswordForm& form, const QString& first, const QString& second) {
    form.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(first);
    form.findChild<QLineEdit*>(QStringLiteral("ReenterPasswordEdit"))->setText(second);
    form.accept();
}

}  // namespace

class PasswordFormTest : public QObject {
    Q_OBJECT

private slots:
    void confirmModeRefusesDifferentEntries() {
        TKARUPasswordForm form;
        QStringList seen;
        bool stayedOpen = false;
        // Checks inside the timers only record, so that the form always closes.
        QTimer::singleShot(0, &form, [&] {
            // The mismatch message is modal; close it as soon as it shows.
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    seen << box->text();
                    box->accept();
                }
            });
            TypeAndAccept(form, QStringLiteral("abc"), QStringLiteral("abd"));
            seen << form.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->text();
            stayedOpen = form.isVisible();
            TypeAndAccept(form, QStringLiteral("abc"), QStringLiteral("abc"));
        });
        const std::optional<QString> password = form.Ask(true);
        QVERIFY(stayedOpen);
        QCOMPARE(password, std::optional<QString>(QStringLiteral("abc")));
        QCOMPARE(seen, (QStringList{QStringLiteral("The passwords do not match, please reenter"), QString()}));
    }

    void openModeAsksOnceAndCancelGivesNothing() {
        TKARUPasswordForm form;
        bool secondEditShown = true;
        QTimer::singleShot(0, &form, [&] {
            secondEditShown = form.findChild<QLineEdit*>(QStringLiteral("ReenterPasswordEdit"))->isVisible();
            form.reject();
        });
        QCOMPARE(form.Ask(false), std::nullopt);
        QVERIFY(!secondEditShown);
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->maxLength(), TKARUPasswordForm::kMaxLength);
    }
};

static const RegisterFrameTest<PasswordFormTest> registered;

}  // namespace dorirav::testing

#include "password_form_test.moc"
