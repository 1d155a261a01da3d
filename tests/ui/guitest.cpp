#include "guitest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>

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

QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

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
        seen->matched = box->text() == text;
        QAbstractButton* button = choose(box);
        if (!button) button = box->escapeButton();
        if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
        if (button) {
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

bool ModalWatchdog::ShowCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        ++showings[watched];
    return false;
}

void ModalWatchdog::Start()
{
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

QStringList ModalWatchdog::TakeUnexpected()
{
    QStringList taken;
    taken.swap(unexpected_);
    return taken;
}

QString ModalWatchdog::Describe(QWidget* modal)
{
    QString description = QString::fromLatin1(modal->metaObject()->className());
    description += QStringLiteral(" \"%1\"").arg(modal->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) description += QStringLiteral(": \"%1\"").arg(box->text());
    return description;
}

void ModalWatchdog::Tick()
{
    // Forget the answered widgets that have closed since, or were shown anew.
    std::erase_if(handled_, [this](const Handled& h) {
        return !h.widget || !h.widget->isVisible() || shows_.showings.value(h.widget.data()) != h.showing;
    });
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    const int showing = shows_.showings.value(modal);
    const auto known = std::find_if(handled_.begin(), handled_.end(),
                                    [&](const Handled& h) { return h.widget == modal && h.showing == showing; });
    if (known != handled_.end()) {
        // Its answer may still be finishing (an animation, a queued close).
        if (++known->ticksActive <= kHandledGraceTicks) return;
        unexpected_ << QStringLiteral("%1 (still open after its answer)").arg(Describe(modal));
        handled_.erase(known);
        CloseModal(modal);
        return;
    }
    if (answers_.empty()) {
        unexpected_ << Describe(modal);
        CloseModal(modal);
        return;
    }
    ModalHandler handler = std::move(answers_.front());
    answers_.pop_front();
    handled_.push_back({modal, showing, 0});
    // From a timer of its own: an answer that opens a nested modal box (an
    // overwrite prompt inside a file dialog's accept) must not block this one.
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, modal, [handler = std::move(handler), target] {
        if (target) handler(target);
    });
}

void AnswerNextModal(ModalHandler handler)
{
    ModalWatchdog::Instance().Queue(std::move(handler));
}

std::shared_ptr<SeenBox> ExpectMessageBox(const QString& text, QMessageBox::StandardButton button)
{
    return ExpectBox(text, [button](QMessageBox* box) -> QAbstractButton* { return box->button(button); });
}

std::shared_ptr<SeenBox> ExpectMessageBoxPressing(const QString& text, const QString& buttonText)
{
    return ExpectBox(text, [buttonText](QMessageBox* box) -> QAbstractButton* {
        for (QAbstractButton* b : box->buttons())
            if (WithoutMnemonic(b->text()) == buttonText) return b;
        return nullptr;
    });
}

void CloseModal(QWidget* modal)
{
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
        if (clock.elapsed() > timeoutMs) return done();
        QTest::qWait(1);
    }
    return true;
}

QString GuiTest::TempPath(const QString& name) const
{
    return tempDir_->filePath(name);
}

void GuiTest::init()
{
    tempDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY2(tempDir_->isValid(), qPrintable(tempDir_->errorString()));
    ModalWatchdog::Instance().TakeUnexpected();
    ModalWatchdog::Instance().DiscardAnswers();
    InitTest();
}

void GuiTest::cleanup()
{
    CleanupTest();
    ModalWatchdog& watchdog = ModalWatchdog::Instance();
    const int pending = watchdog.PendingAnswers();
    watchdog.DiscardAnswers();
    const QStringList unexpected = watchdog.TakeUnexpected();
    tempDir_.reset();
    QVERIFY2(unexpected.isEmpty(),
             qPrintable(QStringLiteral("modal box nobody expected: %1").arg(unexpected.join(QStringLiteral("; ")))));
    QVERIFY2(pending == 0, qPrintable(QStringLiteral("%1 expected modal box(es) never appeared").arg(pending)));
}

void PrepareGuiTestEnvironment()
{
    const QByteArray chosen = qgetenv(kPlatformOverride);
    qputenv(kPlatformVariable, chosen.isEmpty() ? QByteArray(kDefaultPlatform) : chosen);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
}

}  // namespace pravex::guitest
