#include "discprint.h"
#include "strobedisc.h"

#include <QPrinter>
#include <QTest>

// The printed page through Qt's own PDF printer; real print queues are tested elsewhere.
class TestDiscPrint : public QObject
{
    Q_OBJECT

private slots:
    void documentThatCannotStartIsReported();
};

void TestDiscPrint::documentThatCannotStartIsReported()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/no/such/folder/disc.pdf"));
    QString error;
    QVERIFY(!output::printDisc(printer, {{strobe::Rpm45, 50, false}, 0, {}}, &error));
    QCOMPARE(error, QStringLiteral("Could not print: the file \u201c/no/such/folder/disc.pdf\u201d "
                                   "could not start the document."));
}

QTEST_MAIN(TestDiscPrint)
#include "tst_discprint.moc"
