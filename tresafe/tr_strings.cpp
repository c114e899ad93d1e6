/*
 * Maps the numeric string ids of the header to German message texts, which LoadStr hands out. The
 * mapping is one hash, built on the first lookup and never changed afterwards. Most texts come in
 * pairs: a short head used as a title and a longer text. A few single entries are dialog titles
 * and button captions. Several texts name buttons in quotes ("Ja", "Nein", "Speichern unter").
 */
#include "tr_strings.h"

#include <QHash>

namespace {

// The function-local static is built on the first call, under the C++ rules for thread-safe static
// initialisation, and lives until the program ends. So LoadStr works even when called while other
// globals are still being set up.
const QHash<int, QString>& Table() {
    // Keys are the enum values taken as int. The order of the entries does not follow the numbers
    // and does not matter to a hash. kStrModifiedHead and kStrReadOnlyModifiedHead map to the same
    // text, which is harmless because lookups go by id. kStrNotFoundText holds "%s" where the file
    // name belongs. QString::arg only replaces %1 to %99, so that spot must be filled some other
    // way.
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
        {kStrSealedRefusedHead, QStringLiteral("Falsches Passwort oder beschädigte Datei")},
        {kStrSealedRefusedText,
         QStringLiteral("Mit diesem Passwort lässt sich die Datei nicht öffnen. Entweder ist das Passwort "
                        "falsch, oder die Datei wurde verändert oder ist unvollständig; die beiden Fälle "
                        "lassen sich nicht unterscheiden.")},
        {kStrIncompleteHead, QStringLiteral("Datei unvollständig")},
        {kStrIncompleteText,
         QStringLiteral("Die Datei endet, bevor alle Schlüssel und TAN-Listen gelesen sind; vermutlich wurde "
                        "sie beim Kopieren abgeschnitten. Sie wird schreibgeschützt geöffnet, damit beim "
                        "Speichern nichts verloren geht. Mit \"Speichern unter\" können Sie das Gelesene "
                        "unter einem anderen Namen sichern.")},
        {kStrImportIncompleteText,
         QStringLiteral("Die Datei endet, bevor alle Schlüssel gelesen sind; vermutlich wurde sie beim "
                        "Kopieren abgeschnitten. Übernommen wurde nur, was gelesen werden konnte.")},
        {kStrSealQuestionHead, QStringLiteral("Neues Dateiformat")},
        {kStrSealQuestionText,
         QStringLiteral("Die Datei wird jetzt im neuen, versiegelten Format gespeichert, das ohne das "
                        "Masterpasswort niemand lesen kann. Ältere Versionen von Tresoria können sie dann "
                        "nicht mehr öffnen. \"Ja\" versiegelt sie. \"Nein\" speichert sie weiter im älteren "
                        "Format, das jeder mit dem Programm auch ohne Masterpasswort lesen kann.")},
        {kStrSaveAsOwnNameHead, QStringLiteral("Datei schreibgeschützt geöffnet")},
        {kStrSaveAsOwnNameText,
         QStringLiteral("Die Datei ist schreibgeschützt geöffnet und kann nicht unter ihrem eigenen Namen "
                        "gespeichert werden. Wählen Sie einen anderen Dateinamen.")},
        {kStrLockLostHead, QStringLiteral("Sperre verloren")},
        {kStrLockLostText,
         QStringLiteral("Die Datei ist nicht mehr für dieses Fenster gesperrt: Sie wurde von einem anderen "
                        "Programm ersetzt, oder das Dateisystem lässt keine Sperre zu. Damit nicht zwei "
                        "Fenster dieselbe Datei ändern, ist sie jetzt schreibgeschützt geöffnet; noch nicht "
                        "gespeicherte Änderungen können Sie mit \"Speichern unter\" sichern.")},
        {kStrOldCopiesHead, QStringLiteral("Kopien im bisherigen Format")},
        {kStrOldCopiesText,
         QStringLiteral("Kopien dieser Datei im bisherigen Format, etwa ältere Sicherungen, Dateien in "
                        "synchronisierten Ordnern oder E-Mail-Anhänge, verraten weiterhin das "
                        "Masterpasswort und alle Schlüssel darin. Die Sicherungskopie im bisherigen Format "
                        "neben der Datei wird entfernt. Mit einem neuen Masterpasswort schützt die "
                        "versiegelte Datei auch vor dem, der eine solche Kopie hat.")},
        {kStrOldCopiesChange, QStringLiteral("Masterpasswort jetzt ändern")},
        {kStrOldCopiesLater, QStringLiteral("Später")},
    };
    // The table is returned by reference; LoadStr reads it in place and no copy of the hash is
    // made per lookup.
    return table;
}

} // namespace

QString LoadStr(int id) {
    // QHash::value gives a default-constructed, empty QString for a missing key. Any int is
    // accepted, so LoadStr(65155), a number between declared ids, returns "".
    return Table().value(id);
}
