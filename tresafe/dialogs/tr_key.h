// The key properties dialog: creates a new key or edits one, with its
// password history. It writes to the key only after "Ok", and only when
// something really changed.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TSecret;
class TSecretList;
class TOtpSecretEdit;
class TStrengthMeter;
class TtvEdit;

// A memo whose text ends up in a key file: characters Windows-1252 cannot hold
// are refused with a beep, and so is text beyond the stored length (line
// breaks are stored as two bytes).
class TAnsiMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TAnsiMemo(int maxStoredLength, QWidget* parent = nullptr);
    // Enter commits (presses the given button); Ctrl+Enter starts a new line.
    void SetEnterButton(QPushButton* button) { FEnterButton = button; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool MayInsert(const QString& text) const;
    int FMaxStoredLength;
    QPushButton* FEnterButton = nullptr;
};

// cbIcon: one item per key symbol, each drawn as its picture.
class TSymbolComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSymbolComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TwKeyProperties : public QDialog {
    Q_OBJECT
public:
    explicit TwKeyProperties(QWidget* owner = nullptr);

    // True exactly when the dialog ended with OK, whether or not anything was stored.
    bool EditKey(TSecret* key);
    // category: the preset category number (0 for none). After true the new key
    // is the last key of the list.
    bool NewKey(TSecretList& keys, int category);

    bool HistoryEditorOpen() const;
    // The history line for replacing oldPassword, set on oldCreation (0: unknown), at now.
    static QString HistoryLine(const QString& oldPassword, double oldCreation, const QDateTime& now);

    QLabel* txHeadline;
    QTabWidget* pcKeyProperties;
    QLineEdit* edDescription;
    QLineEdit* edLogin;
    QLineEdit* edPassword;
    QToolButton* btShowPassword;
    QPushButton* btGenerate;
    TStrengthMeter* pnStrength;
    QLineEdit* edReference;
    QLineEdit* edURL;
    TtvEdit* edCreationDate;
    TtvEdit* edExpirationDate;
    QComboBox* cbCategory;
    TSymbolComboBox* cbIcon;
    TOtpSecretEdit* pnOtpSecret;
    QLineEdit* edOtpSecret;
    TAnsiMemo* edRemarks;
    QStackedWidget* nbHistory;
    QListWidget* lbHistory;
    QPushButton* btEditHistory;
    QPushButton* btClearHistory;
    TAnsiMemo* edHistory;
    QPushButton* btOk;
    QPushButton* btCancel;

public slots:
    void reject() override;

    // The history line with its password masked (its dates stay readable).
    static QString MaskedHistoryLine(const QString& line);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillControls();
    bool Changed() const;
    // The remarks to store: the remarks box with the one-time code line.
    std::string ComposedRemarks() const;
    void Store();
    void OkClicked();
    void CancelClicked();
    void GenerateClicked();
    void EditHistory();
    void ClearHistory();
    void CloseHistoryEditor();
    QStringList HistoryLines() const;
    // A line of the history list, shown masked unless the password is shown.
    void AddHistoryLine(const QString& line);
    void ShowHistoryLines();

    QWidget* FOwner;
    bool FNewKey = false;
    TSecret* FKey = nullptr;
    TSecretList* FKeys = nullptr;
    int FPresetCategory = -1;
    bool FHistoryChanged = false;
    bool FPlaced = false;
};
