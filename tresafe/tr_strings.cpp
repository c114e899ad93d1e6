#include "tr_strings.h"

#include <QHash>

namespace {

const QHash<int, QString>& Table() {
    static const QHash<int, QString> table = {
        {kStrFileInUseHead, QStringLiteral("Datei bereits geöffnet")},
        {kStrFileInUseText,
         QStringLiteral("Die Datei wurde bereits von einer anderen Station bzw. Programminstanz geöffnet und "
                        "kann daher nur im schreibgeschützten Modus geöffnet werden.")},
        {kStrModifiedHead, QStringLiteral("Die Schlüsseldatei wurde verändert.")},
        {kStrQuerySaveText,
         QStringLiteral(
             "Die Datei wurde verändert. Wollen Sie die Änderungen speichern? Wählen Sie \"Ja\" um "
             "die Datei zu speichern, \"Nein\" um die Änderungen zu verwerfen oder brechen Sie die "
             "Aktion ab.")},
        {kStrReadOnlyModifiedHead, QStringLiteral("Die Schlüsseldatei wurde verändert.")},
        {kStrReadOnlyModifiedText,
         QStringLiteral(
             "Die Datei wurde verändert. Bevor der Schreibschutz eingeschaltet werden kann muß die "
             "Datei gespeichert werden. Wählen Sie \"Ja\" um die Datei zu speichern und den "
             "Schreibschutz zu aktivieren bzw. \"Nein\" um abzubrechen.")},
        {kStrReadOnlyAttrHead, QStringLiteral("Schreibschutz aktiv.")},
        {kStrReadOnlyAttrText,
         QStringLiteral("Das Schreibschutzattribut der Datei ist gesetzt. Daher kann der Schreibschutz nicht "
                        "ausgeschaltet werden. Sie können das Schreibschutzattribut der Datei manuell "
                        "entfernen und dann diese Aktion wiederholen.")},
        {kStrNotFoundHead, QStringLiteral("Datei nicht gefunden.")},
        {kStrNotFoundText,
         QStringLiteral("Die Datei %s wurde nicht gefunden. Überprüfen Sie den Pfad- und Dateinamen auf "
                        "korrekte Schreibweise und versuchen Sie es noch einmal.")},
        {kStrBadHeaderHead, QStringLiteral("Dateiheader beschädigt")},
        {kStrBadHeaderText,
         QStringLiteral("Der Dateiheader ist beschädigt oder die Datei ist keine Tresoria-Datei.")},
        {kStrNewerVersionHead, QStringLiteral("Unbekannte Dateiversion")},
        {kStrNewerVersionText,
         QStringLiteral("Die Dateiversion ist neuer als das Programm. Benutzen Sie eine aktuellere "
                        "Programmversion um diese Datei zu öffnen.")},
        {kStrOpenPasswordHead, QStringLiteral("Masterpasswort eingeben.")},
        {kStrOpenPasswordText,
         QStringLiteral("Schlüsseldateien sind mit einem Masterpasswort geschützt. Geben Sie das Passwort "
                        "dieser Schlüsselliste ein.")},
        {kStrNewPasswordHead, QStringLiteral("Masterpasswort festlegen.")},
        {kStrNewPasswordText,
         QStringLiteral("Schlüsseldateien sind mit einem Masterpasswort geschützt. Geben Sie das gewünschte "
                        "Passwort ein und bestätigen Sie es zur Sicherheit noch einmal.")},
        {kStrChangePasswordHead, QStringLiteral("Masterpasswort ändern.")},
        {kStrChangePasswordText,
         QStringLiteral("Um das Masterpasswort zu ändern geben Sie das bisherige und das gewünschte neue "
                        "Passwort ein und bestätigen Sie es zur Sicherheit noch einmal.")},
        {kStrClearRecentHead, QStringLiteral("Aufzeichnungliste löschen")},
        {kStrClearRecentText,
         QStringLiteral(
             "Wollen Sie die Aufzeichnungsliste der zuletzt geöffneten Dateien wirklich löschen?")},
        {kStrOpenTitle, QStringLiteral("Datei öffnen")},
        {kStrImportTitle, QStringLiteral("Datei importieren")},
    };
    return table;
}

} // namespace

QString LoadStr(int id) {
    return Table().value(id);
}
