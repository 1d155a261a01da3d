// The fixture itself: answers reach the right boxes in order, nested boxes
// are answered too, and a box nobody expected is closed and recorded.
#include "guitest.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>

using namespace pravex::guitest;

class TestGuiFixture : public GuiTest {
    Q_OBJECT
private slots:
    void runsOffscreen();
    void answersMessageBoxAndRecordsIt_data();
    void answersMessageBoxAndRecordsIt();
    void pressesButtonByText();
    void answersNestedBoxInOrder();
    void closesAndRecordsUnexpectedBoxes();
    void givesEachTestItsOwnFolder_data();
    void givesEachTestItsOwnFolder();

private:
    QString previousFolder_;
};

void TestGuiFixture::runsOffscreen()
{
    if (!qEnvironmentVariableIsEmpty("PRAVEX_GUI_TEST_PLATFORM")) QSKIP("platform chosen by the caller");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void TestGuiFixture::answersMessageBoxAndRecordsIt_data()
{
    QTest::addColumn<int>("press");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestGuiFixture::answersMessageBoxAndRecordsIt()
{
    QFETCH(int, press);
    auto seen = ExpectMessageBox(QStringLiteral("Overwrite it?"), QMessageBox::StandardButton(press));
    const auto result = QMessageBox::question(nullptr, QStringLiteral("Some title"), QStringLiteral("Overwrite it?"),
                                              QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(int(result), press);
    QVERIFY(seen->seen);
    QVERIFY(seen->matched);
    QCOMPARE(seen->title, QStringLiteral("Some title"));
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(seen->buttons.size(), 2);
    QVERIFY(seen->buttons.contains(QStringLiteral("Yes")));
    QCOMPARE(seen->pressed, press == QMessageBox::Yes ? QStringLiteral("Yes") : QStringLiteral("No"));
}

void TestGuiFixture::pressesButtonByText()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Bad value"), QMessageBox::NoButton);
    QPushButton* retry = box.addButton(QStringLiteral("&Retry"), QMessageBox::AcceptRole);
    QPushButton* other = box.addButton(QStringLiteral("Other"), QMessageBox::RejectRole);
    auto seen = ExpectMessageBoxPressing(QStringLiteral("Bad value"), QStringLiteral("Retry"));
    box.exec();
    QCOMPARE(box.clickedButton(), retry);
    QVERIFY(box.clickedButton() != other);
    QCOMPARE(seen->buttons, (QStringList{QStringLiteral("Retry"), QStringLiteral("Other")}));
    QCOMPARE(seen->pressed, QStringLiteral("Retry"));
}

void TestGuiFixture::answersNestedBoxInOrder()
{
    // A dialog whose button asks for confirmation before accepting, as a file
    // dialog's overwrite prompt does.
    QDialog dialog;
    auto* go = new QPushButton(QStringLiteral("Go"), &dialog);
    QObject::connect(go, &QPushButton::clicked, &dialog, [&dialog] {
        if (QMessageBox::question(&dialog, QStringLiteral("Confirm"), QStringLiteral("Sure?")) == QMessageBox::Yes)
            dialog.accept();
    });
    QStringList order;
    AnswerNextModal([&order, go](QWidget* modal) {
        order << QString::fromLatin1(modal->metaObject()->className());
        go->click();
    });
    auto seen = ExpectMessageBox(QStringLiteral("Sure?"), QMessageBox::Yes);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(order, QStringList{QStringLiteral("QDialog")});
    QVERIFY(seen->matched);
    QCOMPARE(ModalWatchdog::Instance().PendingAnswers(), 0);
}

void TestGuiFixture::closesAndRecordsUnexpectedBoxes()
{
    QMessageBox::warning(nullptr, QStringLiteral("Title"), QStringLiteral("Surprise"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Plain"));
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    const QStringList unexpected = ModalWatchdog::Instance().TakeUnexpected();
    QCOMPARE(unexpected, (QStringList{QStringLiteral("QMessageBox \"Title\": \"Surprise\""),
                                      QStringLiteral("QDialog \"Plain\"")}));

    // An answer that never gets its box is counted, for cleanup() to report.
    AnswerNextModal([](QWidget*) {});
    QCOMPARE(ModalWatchdog::Instance().PendingAnswers(), 1);
    ModalWatchdog::Instance().DiscardAnswers();
}

void TestGuiFixture::givesEachTestItsOwnFolder_data()
{
    QTest::addColumn<bool>("second");
    QTest::newRow("first") << false;
    QTest::newRow("second") << true;
}

void TestGuiFixture::givesEachTestItsOwnFolder()
{
    QFETCH(bool, second);
    QVERIFY(QDir(TempDir().path()).exists());
    QVERIFY(TempPath(QStringLiteral("x.txt")).startsWith(TempDir().path()));
    if (second) {
        QVERIFY(!previousFolder_.isEmpty());
        QVERIFY(previousFolder_ != TempDir().path());
        QVERIFY(!QDir(previousFolder_).exists());
    }
    previousFolder_ = TempDir().path();
}

PRAVEX_GUI_TEST_MAIN(TestGuiFixture)
#include "test_guitest.moc"
