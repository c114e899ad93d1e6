// The about dialog of style 2, for projects configured that way.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class TtvLinkLabel;
class QPushButton;
class TTvProjectInfo;
class TtvTranslator;

// Style 2: logo and program picture on a white body, update row, and a link to
// the properties of the program file.
class TwTolvaneAboutV2 : public QDialog {
    Q_OBJECT
public:
    explicit TwTolvaneAboutV2(QWidget* owner = nullptr);
    void Fill(const TTvProjectInfo& info);
    void SetUpdateAddress(const QString& address);
    QString UpdateAddress() const { return FUpdateAddress; }

    QLabel* imLogo;
    QLabel* imIcon;
    QLabel* txVersion;
    TtvLinkLabel* txEMail;
    TtvLinkLabel* txUrl;
    QLabel* txUpdate;
    TtvLinkLabel* txCheckUpdate;
    TtvLinkLabel* txProperties;
    QPushButton* btOk;
    TtvTranslator* Translator;

private:
    QString FUpdateAddress;
};
