// The About window: product name, description, notice and licence, shown
// once, modally and alone, at start-up.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace pravex {

// A panel with a single-line border, a raised outer and a lowered inner bevel.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    BevelPanel(int bevelWidth, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int bevelWidth_;
};

class TPXAbout : public QDialog {
    Q_OBJECT
public:
    explicit TPXAbout(QWidget* parent = nullptr);

    BevelPanel* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* BitBtn1;

    static constexpr int kClientWidth = 424;
    static constexpr int kClientHeight = 309;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void BitBtn1Click();

private:
    void BuildPanel();
    void BuildLabels();   // inside the panel
    void BuildButton();
};

extern TPXAbout* PXAbout;

// The About window's texts.
inline constexpr char kAboutName[] = "Pravex";
inline constexpr char kAboutDescription[] =
    "A program for calculating herd level (aggregate) sensitivity and specificity";
inline constexpr char kAboutNotice[] = "Copyright (C) 2026 the Pravex developers";
inline constexpr char kAboutLicence[] =
    "GNU GPL version 3 or later. Report problems on the project's issue tracker.";
inline constexpr char kAboutOk[] = "OK";

}  // namespace pravex
