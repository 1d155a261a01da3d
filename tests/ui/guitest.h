// The shared fixture of the windows' Qt Test programs.
//
// Usage:
//
//   class TestSomething : public pravex::guitest::GuiTest {
//       Q_OBJECT
//   private slots:
//       void saves();           // test functions as usual
//   };
//   PRAVEX_GUI_TEST_MAIN(TestSomething)
//   #include "test_something.moc"
//
// and link the program with pravex_guitest (defined next to this header).
//
// - PRAVEX_GUI_TEST_MAIN runs every test on the offscreen platform at 96 dpi
//   (set PRAVEX_GUI_TEST_PLATFORM to choose another, e.g. xcb to watch).
// - GuiTest owns the per-test slots init() and cleanup(); a test class that
//   needs its own set-up or tidy-up overrides InitTest() / CleanupTest()
//   instead of declaring init() / cleanup().
// - Every test gets a fresh temporary folder: TempDir(), TempPath(name); and
//   a second one for HOME, whose ".config" (ConfigPath()) is XDG_CONFIG_HOME
//   and where QSettings keeps every user-scope file: the program's settings
//   and Qt's own (its file dialogs' last folders) start empty in every test,
//   and no test reads or writes the user's.
// - Modal boxes are answered by the test, never by a person: before the
//   action that opens one, queue its answer with AnswerNextModal (any modal
//   widget, a callback) or ExpectMessageBox (a QMessageBox with a given text,
//   a button to press, and a record of what it showed). Answers are used in
//   the order queued, one per modal widget that becomes active. An answer
//   runs from its own zero-time timer, so it may open or trigger a nested
//   modal box (answered by the next queued answer); it must close its own
//   widget, or the watchdog treats it as unexpected after a short grace.
// - The watchdog: a modal widget that appears with no answer queued fails the
//   current test (reported in cleanup(), with its class, title and text) and
//   is closed, so the test cannot hang; an answer still queued when the test
//   ends fails the test as well.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QHash>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace pravex::guitest {

// What an answered message box showed.
struct SeenBox {
    bool seen = false;
    bool matched = false;  // its text was the one expected
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // button texts with their mnemonic '&' removed
    QString pressed;      // text of the button pressed
};

using ModalHandler = std::function<void(QWidget* modal)>;

// Answers modal widgets from a repeating timer, which runs inside every
// nested event loop that exec() starts.
class ModalWatchdog {
public:
    static ModalWatchdog& Instance();

    void Start();
    void Queue(ModalHandler handler);
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }
    void DiscardAnswers() { answers_.clear(); }
    // Descriptions of the modal widgets closed because nobody expected them.
    QStringList TakeUnexpected();

    static QString Describe(QWidget* modal);

private:
    ModalWatchdog() = default;
    void Tick();

    // A modal widget given an answer, for one showing of it. It may become
    // the active modal again after a nested box of its answer closes; that
    // is the same showing and needs no new answer. Shown anew, it does.
    struct Handled {
        QPointer<QWidget> widget;
        int showing = 0;
        int ticksActive = 0;  // since its answer returned
        std::shared_ptr<bool> answered = std::make_shared<bool>(false);
    };
    // Counts the showings of every window.
    class ShowCounter : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;
        QHash<const QObject*, int> showings;
    };

    QTimer timer_;
    ShowCounter shows_;
    std::deque<ModalHandler> answers_;
    QStringList unexpected_;
    std::vector<Handled> handled_;
};

// Runs the handler on the next modal widget that becomes active.
void AnswerNextModal(ModalHandler handler);

// Expects the next modal widget to be a QMessageBox whose text is `text`;
// presses the standard button `button` (or, when the box has no such button,
// its escape button) and records what it saw. A box of another kind or text
// is still closed, and the record tells what it was.
std::shared_ptr<SeenBox> ExpectMessageBox(const QString& text,
                                          QMessageBox::StandardButton button = QMessageBox::Ok);
// The same, pressing the button whose text (without '&') is buttonText.
std::shared_ptr<SeenBox> ExpectMessageBoxPressing(const QString& text, const QString& buttonText);

// Closes a modal widget the way its user could: a message box by its escape
// button (or its first button), any other dialog by reject(), else close().
void CloseModal(QWidget* modal);

// Processes events until the predicate holds; returns the predicate's
// value. The time out only ends a test that would otherwise hang (a minute,
// far beyond anything a slow or loaded machine takes); no test's outcome
// depends on it.
inline constexpr int kHangMs = 60000;
bool WaitFor(const std::function<bool()>& done, int timeoutMs = kHangMs);

// Delivers the events already posted and runs the zero-time timers already
// due (a box a focus change defers, a queued signal), with no wait on time:
// what would follow from them has happened when it returns.
void DeliverPendingEvents();

// How a control keeps its designed box, given our platform's wider font.
enum class Fit {
    Exact,     // the box itself
    OwnSize,   // the box's left and top, its content's own size
    Wider,     // the box's top, height and centre, wide enough for its text
    Taller,    // the box's left, top and width, tall enough for its wrapped text
};

// A control of a window's design: where it goes, how it fits, and its text
// (a label's or a button's; none: not checked).
struct Designed {
    QWidget* widget;
    QRect box;
    Fit fit = Fit::Exact;
    const char* text = nullptr;
};

// What is wrong with the control against its design; empty when nothing.
QString DesignFault(const Designed& design);

// Two texts of the window that Alt and the same letter would reach (its
// buttons, labels, tabs and menu bar), or two items of one of its menus;
// empty when every mnemonic is its own. With a clash, Alt and the letter
// only moves between the two instead of acting.
QString MnemonicClash(QWidget* window);

// A file's bytes, and writing them (both fail the test on an error, as the
// support header's ReadFile does).
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Base class of the windows' test classes.
class GuiTest : public QObject {
    Q_OBJECT
public:
    QTemporaryDir& TempDir() { return *tempDir_; }
    QString TempPath(const QString& name) const;
    // The user-scope settings folder of this test.
    QString ConfigPath() const;

protected:
    virtual void InitTest() {}
    virtual void CleanupTest() {}

private slots:
    void init();
    void cleanup();

private:
    std::unique_ptr<QTemporaryDir> tempDir_;
    std::unique_ptr<QTemporaryDir> homeDir_;
};

// Sets up the platform before the QApplication exists.
void PrepareGuiTestEnvironment();
// Ends the run when the environment asks for the comma-decimal locale and
// the application object could not set it (not installed): the run would
// otherwise pass in the C locale.
void RequireAskedLocale();

}  // namespace pravex::guitest

#define PRAVEX_GUI_TEST_MAIN(TestClass)                                   \
    int main(int argc, char** argv)                                       \
    {                                                                     \
        ::pravex::guitest::PrepareGuiTestEnvironment();                   \
        QApplication app(argc, argv);                                     \
        ::pravex::guitest::RequireAskedLocale();                          \
        ::pravex::guitest::ModalWatchdog::Instance().Start();             \
        TestClass test;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                        \
        return QTest::qExec(&test, argc, argv);                           \
    }
