/*
 * Lets window tests run unattended and inside throwaway folders. PrepareGuiTestEnvironment
 * redirects the environment before the application object exists; Start then sets a repeating
 * timer going, whose Tick gives the active modal widget the oldest queued handler, or records and
 * closes a widget that has none. Handlers come from AnswerNextModal and the Expect functions,
 * whose SeenBox record is filled later, once the box is up. Around each test, init() makes new
 * folders and empties the watchdog, and cleanup() turns what the watchdog recorded or still holds
 * into failures. The remaining functions compare controls with their design, look for clashing
 * mnemonics, and read or write files.
 */
#include "guitest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSettings>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>

#include "support/testsupport.h"

namespace pravex::guitest {

namespace {

// Often enough that a test does not wait noticeably for its answer.
constexpr int kWatchdogIntervalMs = 10;
// A handled widget that is still the active modal after this many ticks was
// not closed by its answer: it is then treated as unexpected.
constexpr int kHandledGraceTicks = 300;
constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char kPlatformOverride[] = "PRAVEX_GUI_TEST_PLATFORM";
constexpr char kDefaultPlatform[] = "offscreen";
constexpr char kConfigFolder[] = ".config";
// The other folders of the user's that Qt and the libraries below it may
// write in (font caches, recent files, the runtime folder Qt otherwise makes
// as /tmp/runtime-USER), each inside the test's folder as well.
constexpr struct {
    const char* variable;
    const char* folder;
} kUserFolders[] = {{"XDG_CACHE_HOME", ".cache"},
                    {"XDG_DATA_HOME", ".local/share"},
                    {"XDG_STATE_HOME", ".local/state"},
                    {"XDG_RUNTIME_DIR", "runtime"}};

// HOME at this folder, XDG_CONFIG_HOME and QSettings' user-scope folders at
// its ".config", the other XDG folders inside it (kUserFolders).
bool UseSettingsFolder(const QDir& home)
{
    if (!home.mkpath(QString::fromLatin1(kConfigFolder))) return false;
    const QString config = home.filePath(QString::fromLatin1(kConfigFolder));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    for (const auto& user : kUserFolders) {
        const QString folder = home.filePath(QString::fromLatin1(user.folder));
        // Qt takes a runtime folder only when it is the user's alone.
        if (!home.mkpath(folder) || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner))
            return false;
        qputenv(user.variable, QFile::encodeName(folder));
    }
    // Needed besides XDG_CONFIG_HOME: Qt works out its default settings paths once per process, so
    // the variable alone would not move them to the next test's folder. Only QSettings objects
    // made after this call use the new path.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, config);
    return true;
}

// Removes every '&', a doubled one too, so the texts a test expects or looks for must be written
// without any.
QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Returns the record at once, still empty; the queued handler fills it when a modal widget turns
// up. Both own it, so it lasts whichever finishes first. Until then seen is false, so a test reads
// the record after the action that opens the box.
std::shared_ptr<SeenBox> ExpectBox(const QString& text, const std::function<QAbstractButton*(QMessageBox*)>& choose)
{
    auto seen = std::make_shared<SeenBox>();
    AnswerNextModal([seen, text, choose](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        seen->seen = true;
        if (!box) {
            seen->title = modal->windowTitle();
            seen->text = ModalWatchdog::Describe(modal);
            CloseModal(modal);
            return;
        }
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->informativeText = box->informativeText();
        seen->icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen->buttons << WithoutMnemonic(b->text());
        // A mismatch is only recorded: the button is chosen and pressed all the same, so that the
        // box closes and the test can go on to check matched.
        seen->matched = box->text() == text;
        QAbstractButton* button = choose(box);
        // When choose finds nothing, the escape button is tried, then the first button; a box with
        // no buttons at all is rejected below.
        if (!button) button = box->escapeButton();
        if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
        if (button) {
            // Read before the click, whose slots may destroy the box and its buttons.
            seen->pressed = WithoutMnemonic(button->text());
            button->click();
        } else {
            box->reject();
        }
    });
    return seen;
}

}  // namespace

ModalWatchdog& ModalWatchdog::Instance()
{
    static ModalWatchdog watchdog;
    return watchdog;
}

// Counts Show events for top-level widgets and returns false, so that each event still reaches its
// widget. Entries are never removed: a new dialog at the address of a deleted one goes on from the
// old count, say from 1 to 2, and is not taken for the showing already answered.
bool ModalWatchdog::ShowCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        ++showings[watched];
    return false;
}

void ModalWatchdog::Start()
{
    // A second call must stop here, or the timeout would be connected twice and Tick run twice per
    // interval. The application object has to exist by now, as the event filter is installed on
    // it.
    if (timer_.isActive()) return;
    qApp->installEventFilter(&shows_);
    timer_.setInterval(kWatchdogIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
}

void ModalWatchdog::Queue(ModalHandler handler)
{
    answers_.push_back(std::move(handler));
}

// Empties the list as it hands it over, so a widget is reported for one test only.
QStringList ModalWatchdog::TakeUnexpected()
{
    QStringList taken;
    taken.swap(unexpected_);
    return taken;
}

// A box titled "Save" with the text "Overwrite?" gives: QMessageBox "Save": "Overwrite?".
QString ModalWatchdog::Describe(QWidget* modal)
{
    QString description = QString::fromLatin1(modal->metaObject()->className());
    description += QStringLiteral(" \"%1\"").arg(modal->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) description += QStringLiteral(": \"%1\"").arg(box->text());
    return description;
}

// Each tick deals with the active modal widget alone: one already answered is given time to close,
// a new one takes the front answer, and one with no answer left is recorded and closed.
void ModalWatchdog::Tick()
{
    // Forget the answered widgets that have closed since, or were shown anew.
    std::erase_if(handled_, [this](const Handled& h) {
        // A dialog answered at showing 1, then hidden and shown again between two ticks, is
        // visible but now counts 2; its entry goes and it needs another answer.
        return !h.widget || !h.widget->isVisible() || shows_.showings.value(h.widget.data()) != h.showing;
    });
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    const int showing = shows_.showings.value(modal);
    const auto known = std::find_if(handled_.begin(), handled_.end(),
                                    [&](const Handled& h) { return h.widget == modal && h.showing == showing; });
    if (known != handled_.end()) {
        // Its answer may still be running (it may wait for the widget to
        // paint, or hold a job) or finishing (an animation, a queued close).
        if (!*known->answered || ++known->ticksActive <= kHandledGraceTicks) return;
        // Reached on the 301st tick that finds the widget active after its answer returned, about
        // three seconds at 10 ms a tick. Ticks during which a nested box is the active one do not
        // count.
        unexpected_ << QStringLiteral("%1 (still open after its answer)").arg(Describe(modal));
        // Erased before the closing, while the iterator is still valid. Should the widget stay
        // open even so, the next tick treats it as a new one.
        handled_.erase(known);
        CloseModal(modal);
        return;
    }
    if (answers_.empty()) {
        // Described first, since closing may destroy the widget.
        unexpected_ << Describe(modal);
        CloseModal(modal);
        return;
    }
    // Taken off the queue before it runs, so a nested box gets the answer after it, and
    // PendingAnswers counts only those not yet handed out.
    ModalHandler handler = std::move(answers_.front());
    answers_.pop_front();
    handled_.push_back({modal, showing, 0});
    // From a timer of its own: an answer that opens a nested modal box (an
    // overwrite prompt inside a file dialog's accept) must not block this one.
    QPointer<QWidget> target(modal);
    // The flag is shared rather than reached through handled_, whose entries may move or be erased
    // while the handler runs. With modal as the timer's context, a widget destroyed before the
    // timer fires never has its handler called, and its answer is used up.
    QTimer::singleShot(0, modal, [handler = std::move(handler), target, answered = handled_.back().answered] {
        if (target) handler(target);
        *answered = true;
    });
}

void AnswerNextModal(ModalHandler handler)
{
    ModalWatchdog::Instance().Queue(std::move(handler));
}

std::shared_ptr<SeenBox> ExpectMessageBox(const QString& text, QMessageBox::StandardButton button)
{
    // button() gives null when the box lacks that standard button, which leads to ExpectBox's
    // fallbacks.
    return ExpectBox(text, [button](QMessageBox* box) -> QAbstractButton* { return box->button(button); });
}

std::shared_ptr<SeenBox> ExpectMessageBoxPressing(const QString& text, const QString& buttonText)
{
    return ExpectBox(text, [buttonText](QMessageBox* box) -> QAbstractButton* {
        // The first button with the text wins: "Save" finds "&Save".
        for (QAbstractButton* b : box->buttons())
            if (WithoutMnemonic(b->text()) == buttonText) return b;
        return nullptr;
    });
}

void CloseModal(QWidget* modal)
{
    // Must come before the QDialog case, because a QMessageBox is a QDialog too. Clicking makes
    // exec() return as it would for a user's press; a box without buttons falls through to
    // reject().
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* button = box->escapeButton();
        if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
        if (button) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
        return;
    }
    modal->close();
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Asked one last time, as the condition may have come true during the final wait.
        if (clock.elapsed() > timeoutMs) return done();
        // Runs the event loop, and with it the watchdog's timer, so modal boxes are answered while
        // waiting.
        QTest::qWait(1);
    }
    return true;
}

void DeliverPendingEvents()
{
    // Twice: an event delivered the first time may post another.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QString GuiTest::TempPath(const QString& name) const
{
    return tempDir_->filePath(name);
}

QString GuiTest::ConfigPath() const { return QDir(homeDir_->path()).filePath(QString::fromLatin1(kConfigFolder)); }

// The folders and the emptied watchdog come before InitTest(), so an override may use TempDir(),
// redirect the settings again or queue answers. A failed check returns early and InitTest() does
// not run.
void GuiTest::init()
{
    tempDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY2(tempDir_->isValid(), qPrintable(tempDir_->errorString()));
    homeDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY2(homeDir_->isValid() && UseSettingsFolder(QDir(homeDir_->path())), "no temporary settings folder");
    ModalWatchdog::Instance().TakeUnexpected();
    ModalWatchdog::Instance().DiscardAnswers();
    InitTest();
}

void GuiTest::cleanup()
{
    // Runs first, while the folders still exist, and so that a modal box it raises is still judged
    // as part of this test.
    CleanupTest();
    ModalWatchdog& watchdog = ModalWatchdog::Instance();
    const int pending = watchdog.PendingAnswers();
    watchdog.DiscardAnswers();
    // Everything is collected, cleared and removed before the checks, because a failing QVERIFY2
    // returns at once. If both checks would fail, only the first is reported.
    const QStringList unexpected = watchdog.TakeUnexpected();
    tempDir_.reset();
    homeDir_.reset();
    QVERIFY2(unexpected.isEmpty(),
             qPrintable(QStringLiteral("modal box nobody expected: %1").arg(unexpected.join(QStringLiteral("; ")))));
    QVERIFY2(pending == 0, qPrintable(QStringLiteral("%1 expected modal box(es) never appeared").arg(pending)));
}

void PrepareGuiTestEnvironment()
{
    // Until the first test's own folder, one for the whole run: nothing the
    // application object does at its creation reads the user's settings.
    static QTemporaryDir runFolder;
    if (!runFolder.isValid() || !UseSettingsFolder(QDir(runFolder.path()))) qFatal("no temporary settings folder");
    const QByteArray chosen = qgetenv(kPlatformOverride);
    // Replaces a QT_QPA_PLATFORM from the caller's environment as well; only the override
    // variable, when not empty, changes the platform. QApplication reads this and the attribute
    // below at its construction, so both must be set before it.
    qputenv(kPlatformVariable, chosen.isEmpty() ? QByteArray(kDefaultPlatform) : chosen);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
}

void RequireAskedLocale()
{
    if (qgetenv("LC_ALL") == testsupport::kCommaDecimalLocale && !testsupport::CommaDecimalInEffect())
        qFatal("%s", testsupport::kCommaDecimalMissing);
}

namespace {

// Any other kind of widget gives an empty text, so a non-empty designed text on one is always
// reported by DesignFault.
QString TextOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    return {};
}

// A rectangle at 10,20 that is 75 wide and 25 high gives "10,20 75x25".
QString Describe(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height()); }

// The place's fault for its fit; empty when it fits.
const char* FitFault(const QWidget* widget, const QRect& g, const QRect& box, Fit fit)
{
    switch (fit) {
    case Fit::Exact: return g == box ? nullptr : "is not at its box";
    case Fit::OwnSize:
        if (g.topLeft() != box.topLeft()) return "does not start at its place";
        return g.size() == widget->sizeHint() ? nullptr : "is not its content's size";
    case Fit::Wider:
        if (g.top() != box.top() || g.height() != box.height() || !g.contains(box)) return "does not hold its box";
        // One pixel is allowed because QRect::center() rounds to whole pixels: a box from 100 to
        // 149 has its centre at 124, one widened to 95 to 155 at 125.
        if (std::abs(g.center().x() - box.center().x()) > 1) return "has moved off its box's centre";
        return widget->sizeHint().width() <= g.width() ? nullptr : "cuts its text";
    case Fit::Taller:
        if (g.topLeft() != box.topLeft() || g.width() != box.width() || g.height() < box.height())
            return "does not hold its box";
        // A widget whose height does not depend on its width returns -1 here and passes.
        return widget->heightForWidth(g.width()) <= g.height() ? nullptr : "cuts its text";
    }
    return "has an unknown fit";
}

}  // namespace

namespace {

// The letter after a single '&', lower case; none for a text without one.
QChar MnemonicOf(const QString& text)
{
    // "R&&D &File" gives 'f': the pair at 1 and 2 is skipped, then the '&' at 5 is followed by F.
    // A '&' at the very end has no letter and is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
        ++i;  // "&&" is an ampersand
    }
    return {};
}

// The first two texts of the list with the same mnemonic.
QString ClashAmong(const QStringList& texts)
{
    // Maps each mnemonic to the first text that has it: "&Save", "&Close", "&Stop" reports "&Save"
    // and "&Stop".
    QHash<QChar, QString> seen;
    for (const QString& text : texts) {
        const QChar key = MnemonicOf(text);
        if (key.isNull()) continue;
        if (seen.contains(key)) return QStringLiteral("\"%1\" and \"%2\"").arg(seen[key], text);
        seen.insert(key, text);
    }
    return {};
}

QStringList MenuTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions) texts << action->text();
    return texts;
}

}  // namespace

QString MnemonicClash(QWidget* window)
{
    QStringList texts;
    // findChildren searches all levels and includes hidden widgets, so controls on a tab page not
    // on show are compared too.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) texts << button->text();
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy()) texts << label->text();
    for (const QTabBar* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        texts << MenuTexts(bar->actions());
        for (const QAction* top : bar->actions()) {
            if (!top->menu()) continue;
            // A menu's letters act only while it is open, so its items are compared with one
            // another and not with the window's texts.
            const QString clash = ClashAmong(MenuTexts(top->menu()->actions()));
            if (!clash.isEmpty()) return top->text() + QStringLiteral(": ") + clash;
        }
    }
    return ClashAmong(texts);
}

QString DesignFault(const Designed& design)
{
    if (!design.widget) return QStringLiteral("a control of the design is missing");
    const QString name = design.widget->objectName();
    // Relative to the parent widget, so the design's box must be given in the parent's
    // coordinates.
    const QRect g = design.widget->geometry();
    if (const char* fault = FitFault(design.widget, g, design.box, design.fit))
        return QStringLiteral("%1 %2: at %3, designed %4").arg(name, QString::fromLatin1(fault), Describe(g), Describe(design.box));
    if (design.text && TextOf(design.widget) != QString::fromLatin1(design.text))
        return QStringLiteral("%1 shows \"%2\", designed \"%3\"").arg(name, TextOf(design.widget), QString::fromLatin1(design.text));
    return {};
}

QByteArray ReadBytes(const QString& path)
{
    return QByteArray::fromStdString(testsupport::ReadFile(QFile::encodeName(path).toStdString()));
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failing check returns from this function only: the test is marked as failed, but its
    // caller carries on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace pravex::guitest
