// Typing text into whatever window has the focus on a Wayland desktop: the
// RemoteDesktop portal lends us a keyboard once the user allowed it. We ask
// for it to persist until revoked and keep the portal's restore token, so the
// person is asked once, not at every run.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The key symbols that type the text, one per character: Latin-1 characters
// are their own key symbols, every other character is 0x01000000 plus its
// code point; line breaks and tabs are the Return and Tab keys.
QList<quint32> KeySymsOfText(const QString& text);

class TRemoteKeyboard : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(bool typed)>;
    using TTokenRead = std::function<QString()>;
    using TTokenWrite = std::function<void(const QString&)>;

    TRemoteKeyboard(TTokenRead readToken, TTokenWrite writeToken, QObject* parent = nullptr);
    ~TRemoteKeyboard() override;

    // Types the text (starting the session first, which may ask the user);
    // done(false) when the portal is missing, the user refused, or the
    // session lost its keyboard. A refusal holds for the rest of the run:
    // every later press goes straight to the fallback instead of asking again.
    void Type(const QString& text, TDone done);
    bool IsStarted() const { return !FSession.isEmpty(); }

private slots:
    void SessionClosed();

private:
    void Start();
    void Fail();
    void SendKeys();
    // Every queued text is answered.
    void Answer(bool typed);

    TTokenRead FReadToken;
    TTokenWrite FWriteToken;
    QString FSession;
    bool FStarting = false;
    bool FRefused = false;
    struct TPending {
        QString Text;
        TDone Done;
    };
    QList<TPending> FPending;
};
