// The import dialogs on a real X server: the preview of a real export into a
// collection that already holds one of its keys, and the column assignment
// step for a CSV of unknown layout. Nothing may be cut off, and the choices
// must change what the import would do.
#include "../common/screens_check.h"
#include "tr_class.h"
#include "tr_import.h"

#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTreeWidget>

using namespace screens;

namespace {

QByteArray Fixture(const char* name) {
    QFile file(qEnvironmentVariable("TRESORIA_FIXTURES") + QStringLiteral("/import/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestImportScreens : public QObject {
    Q_OBJECT
private slots:
    void Preview();
    void Columns();
};

void TestImportScreens::Preview() {
    TSecretList keys;
    auto key = std::make_unique<TSecret>(&keys);
    key->SetDescription("Sparkasse");
    key->SetLogin("12345678");
    keys.Add(std::move(key));
    TImportPlan plan(keys, ReadKeePassXml(Fixture("keepass.xml")));
    TwImportPreview dialog(nullptr, plan);
    Shoot(&dialog, QStringLiteral("import-preview"));
    QVERIFY(dialog.lbSummary->text().startsWith(
        QStringLiteral("Format: KeePass-XML. 3 Schlüssel werden hinzugefügt, 2 neue Kategorien.")));
    QVERIFY(dialog.cbCharacters->isEnabled());
    QVERIFY(dialog.cbDuplicates->isEnabled());
    // The recycle bin entry, the foreign characters of "Forum Łódź" named by
    // field, the cut category and the duplicate: each a line.
    QStringList lines;
    for (int i = 0; i < dialog.tvFindings->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = dialog.tvFindings->topLevelItem(i);
        lines << item->text(0) + u'|' + item->text(1);
    }
    QVERIFY2(lines.contains(QStringLiteral("Altes Konto|")), qPrintable(lines.join(u',')));
    QVERIFY(lines.contains(QStringLiteral("Forum Łódź|Bezeichnung")));
    QVERIFY(lines.contains(QStringLiteral("Forum Łódź|Passwort")));
    QVERIFY(lines.contains(QStringLiteral("Sparkasse|")));

    dialog.cbCharacters->setCurrentIndex(1);
    dialog.cbDuplicates->setCurrentIndex(2);
    QCOMPARE(plan.CharPolicy(), TCharPolicy::Skip);
    QVERIFY(dialog.lbSummary->text().contains(QStringLiteral("2 Schlüssel werden hinzugefügt, 1 ersetzt")));
    // Replaced now, the key brings its category along, cut to 40 characters.
    QVERIFY(dialog.lbSummary->text().contains(QStringLiteral("2 neue Kategorien")));
    bool cut = false;
    for (int i = 0; i < dialog.tvFindings->topLevelItemCount(); ++i)
        cut |= dialog.tvFindings->topLevelItem(i)->text(0) == u"Sparkasse" &&
               dialog.tvFindings->topLevelItem(i)->text(1) == u"Kategorie";
    QVERIFY(cut);
    QCOMPARE(keys.Count(), 1);
}

void TestImportScreens::Columns() {
    const QByteArray bytes = "Name;Benutzer;Kennwort;Webseite;Kommentar;Farbe\r\n"
                             "Bank;anna;geheim;https://bank.example;\"zwei\r\nZeilen\";blau\r\n"
                             "Mail;bert;p\"w;https://mail.example;;rot\r\n";
    TwImportColumns dialog(nullptr, bytes);
    QCOMPARE(dialog.cbSeparator->currentIndex(), 1);
    // The quote in "p\"w" breaks RFC 4180: the step says where.
    QVERIFY(!dialog.btOk->isEnabled());
    QVERIFY(dialog.lbError->text().startsWith(QStringLiteral("Zeile 4, Spalte 12: ")));
    dialog.cbQuote->setCurrentIndex(2); // no quote character: every character is literal
    QVERIFY(dialog.btOk->isEnabled());
    dialog.cbQuote->setCurrentIndex(0);
    QVERIFY(!dialog.btOk->isEnabled());
    dialog.cbQuote->setCurrentIndex(2);
    Shoot(&dialog, QStringLiteral("import-columns"));
    TCsvMapping mapping = dialog.Mapping();
    QCOMPARE(mapping.Columns, std::vector<TCsvTarget>({TCsvTarget::Title, TCsvTarget::UserName,
                                                       TCsvTarget::Password, TCsvTarget::URL, TCsvTarget::Notes,
                                                       TCsvTarget::Ignore}));
    auto* colour = qobject_cast<QComboBox*>(dialog.tbRows->cellWidget(0, 5));
    QVERIFY(colour);
    QCOMPARE(colour->accessibleName(), QStringLiteral("Feld der Spalte Farbe"));
    colour->setCurrentIndex(static_cast<int>(TCsvTarget::Extra));
    mapping = dialog.Mapping();
    mapping.Options.Quote = u'"';
    const TImportSource source = ReadMappedCsv(QByteArray(bytes).replace("p\"w", "pw"), mapping);
    QCOMPARE(source.Entries.size(), std::size_t(2));
    QCOMPARE(source.Entries[0].Extra, QStringList{QStringLiteral("Farbe: blau")});
    QCOMPARE(source.Entries[1].Password, QStringLiteral("pw"));
}

QTEST_MAIN(TestImportScreens)
#include "test_import_screens_x11.moc"
