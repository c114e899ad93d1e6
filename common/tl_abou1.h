// The about dialog of style 1, for projects configured that way.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class TtvLinkLabel;
class QPushButton;
class TTvProjectInfo;
class TtvTranslator;

// Style 1: logo band, program icon, version and support links; no update row.
class TwTolvaneAbout : public QDialog {
    Q_OBJECT
public:
    explicit TwTolvaneAbout(QWidget* owner = nullptr);
    void Fill(const TTvProjectInfo& info);

    QLabel* imLogo;
    QLabel* imAppIcon;
    QLabel* txVersion;
    TtvLinkLabel* txEMail;
    TtvLinkLabel* txUrl;
    QPushButton* btOk;
    TtvTranslator* Translator;
};
