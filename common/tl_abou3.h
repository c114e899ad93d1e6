// The about dialog of style 3: a dark header with the maker's word mark and
// the version, the program picture, the support links and the update row.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class TtvLinkLabel;
class QPushButton;
class TTvProjectInfo;

class TwTolvaneAboutV3 : public QDialog {
    Q_OBJECT
public:
    explicit TwTolvaneAboutV3(QWidget* owner = nullptr);

    // Fills the dialog from the program information.
    void Fill(const TTvProjectInfo& info);
    // Set to a non-empty address: the update row appears and its link opens it.
    void SetUpdateAddress(const QString& address);
    QString UpdateAddress() const { return FUpdateAddress; }

    QLabel* txName1;
    QLabel* txName2;
    QLabel* txVersion;
    QLabel* imIcon;
    QLabel* txCopyright;
    QLabel* txEMailLabel;
    TtvLinkLabel* txEMail;
    QLabel* txUrlLabel;
    TtvLinkLabel* txUrl;
    QLabel* txUpdate;
    TtvLinkLabel* txCheckUpdate;
    QPushButton* btOk;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FUpdateAddress;
};
