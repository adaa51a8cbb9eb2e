/*
 * Checks how text becomes a number and a channel level, using Qt Test's data-driven slots. parse
 * turns text and a separator into an optional long double. toLevel cuts that number to an int.
 * readLevel joins the two using the current locale's separator and throws Exception on rejected
 * text. Each *_data slot fills a table whose columns the matching slot fetches by name and type,
 * so every newRow must push values in addColumn order. The locale tests change QLocale's
 * process-wide default, so later slots see the separator that the earlier ones set.
 */
#include "exception.h"
#include "number_conversion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace NumberConversion;

class TestNumberConversion : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void parsedValue_data();
    void parsedValue();
    void channelValueOfExtremeNumbers();
    void rejectionMessage_data();
    void rejectionMessage();
    void readingUsesCurrentSeparator();
    void aLocaleChangeIsSeenAtTheNextRead();
};

namespace {

// Pushes the four columns in reading_data's order: text, separator, true and the expected level.
void accepted(const char *name, const QString &text, QChar separator, int value)
{
    QTest::newRow(name) << text << separator << true << value;
}

// The 0 is never compared, because reading checks the level only when parse returns a number. The
// separator defaults to a point, so most rejection rows don't name one.
void rejected(const char *name, const QString &text, QChar separator = u'.')
{
    QTest::newRow(name) << text << separator << false << 0;
}

// Every bit of the number, for comparing and for the failure message: sign, significand in
// hexadecimal and power of two.
QByteArray exactText(long double number)
{
    const QByteArray sign = std::signbit(number) ? "-" : "";
    // Zero has no normalised significand, so it gets its own text; signbit still tells -0 from 0.
    if (number == 0)
        return sign + '0';
    int exponent = 0;
    // frexp gives a fraction in [0.5, 1) and a power of two: for 12.5 it gives 0.78125 and
    // exponent 4.
    const long double fraction = std::frexp(std::fabs(number), &exponent);
    // Scaling by 2^64 turns the fraction into an integer holding all 64 significand bits, so
    // 0.78125 becomes 0xc800000000000000. The printed power 4 - 64 = -60 then gives back 200 / 16
    // = 12.5.
    const auto significand = static_cast<quint64>(std::ldexp(fraction, 64));
    return sign + "0x" + QByteArray::number(significand, 16) + 'p'
        + QByteArray::number(exponent - 64);
}

} // namespace

void TestNumberConversion::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("isAccepted");
    QTest::addColumn<int>("value");

    const QChar point = u'.';
    const QChar comma = u',';

    // Signs, spaces, truncation toward zero.
    accepted("integer", "42", point, 42);
    accepted("spaces around", "  42  ", point, 42);
    accepted("plus", "+7", point, 7);
    accepted("minus", "-20", point, -20);
    accepted("leading zeros", "00300", point, 300);
    accepted("fraction cut", "7.9", point, 7);
    accepted("negative fraction cut toward zero", "-4.9", point, -4);
    accepted("negative below one", "-0.5", point, 0);
    accepted("negative zero", "-0", point, 0);
    accepted("small fraction", "0.0000001", point, 0);
    rejected("empty", "");
    rejected("spaces only", "   ");
    rejected("lone plus", "+");
    rejected("lone minus", "-");
    rejected("two minus", "--5");
    rejected("plus minus", "+-5");
    rejected("sign after spaces after sign", "- 5");
    rejected("space inside", "4 2");
    rejected("letter after", "42a");
    rejected("hexadecimal", "0x10");

    // The separator: only the given one, with or without digits around it.
    accepted("point", "12.5", point, 12);
    accepted("comma", "12,5", comma, 12);
    rejected("point where comma", "12.5", comma);
    rejected("comma where point", "12,5", point);
    rejected("thousands separator", "1,000", point);
    rejected("thousands separator with comma", "1.000,5", comma);
    rejected("two separators", "1.2.3");
    accepted("no integer digits", ".5", point, 0);
    accepted("no fraction digits", "5.", point, 5);
    // A separator with no digits on either side reads as zero, and an exponent may still follow
    // it.
    accepted("lone point", ".", point, 0);
    accepted("lone comma", ",", comma, 0);
    accepted("signed lone point", "-.", point, 0);
    accepted("lone point with exponent", ".e5", point, 0);
    // -0.5 times 10 gives -5.
    accepted("no integer digits with exponent", "-.5e1", point, -5);

    // The exponent.
    accepted("exponent", "1e2", point, 100);
    accepted("capital exponent", "1E2", point, 100);
    accepted("exponent plus", "1e+2", point, 100);
    // 2.5, cut to 2.
    accepted("negative exponent", "25e-1", point, 2);
    accepted("fraction and exponent", "0.1e1", point, 1);
    accepted("zero fraction", "12.0", point, 12);
    // An exponent letter, with or without a sign but with no digits, is accepted and leaves the
    // mantissa unscaled.
    accepted("exponent without digits", "1e", point, 1);
    accepted("exponent sign without digits", "1e+", point, 1);
    accepted("exponent minus without digits", "1e-", point, 1);
    accepted("exponent leading zeros", "1e0000000002", point, 100);
    accepted("exponent then spaces", "1e2  ", point, 100);
    rejected("exponent alone", "e5");
    rejected("signed exponent alone", "-e5");
    rejected("space before exponent", "1 e2");
    rejected("space inside exponent", "1e 2");
    rejected("two exponent signs", "1e+-2");
    rejected("fraction in exponent", "1e2.5");
    rejected("two exponents", "1e2e3");

    // The exponent takes a digit only while its value is below 500.
    accepted("exponent 4999 taken whole", "0e4999", point, 0);
    rejected("digit after 500 left over", "0e5000");
    rejected("digit after 500 left over, negative", "1e-5000");
    rejected("digit after 5000", "1e5000");
    // Far below the smallest long double, yet this reads as 0 rather than being refused.
    accepted("too small reads as 0", "1e-4999", point, 0);

    // Range of the intermediate type.
    constexpr int maxExponent = std::numeric_limits<long double>::max_exponent10;
    // max_exponent10 is the largest n for which 10^n is finite. That power is still far beyond
    // 2^63, so its level is 0.
    accepted("largest power of ten", QStringLiteral("1e%1").arg(maxExponent), point, 0);
    rejected("overflow", QStringLiteral("1e%1").arg(maxExponent + 1));
    rejected("overflow by digits", QStringLiteral("1") + QString(maxExponent + 1, u'0'));
    accepted("underflow by digits", QStringLiteral("0.") + QString(5000, u'0') + u'1', point, 0);
    // The 31-digit mantissa needs more than 64 bits, but the exponent brings the value back to
    // exactly 1.
    accepted("digits beyond 64 bits", QStringLiteral("1") + QString(30, u'0') + "e-30", point, 1);
    // 2^32 + 5 with a tiny fraction: the fraction is cut, and 32-bit wrapping leaves 5.
    accepted("long fraction", "4294967301.000000000000000000000000001", point, 5);

    // Wrapping to 32 bits, and 0 from 2^63 on.
    accepted("2^31", "2147483648", point, std::numeric_limits<int>::min());
    accepted("-2^31 - 1", "-2147483649", point, std::numeric_limits<int>::max());
    accepted("-2^31 fraction", "-2147483648.5", point, std::numeric_limits<int>::min());
    accepted("2^32 - 1", "4294967295", point, -1);
    accepted("2^32 + 5", "4294967301", point, 5);
    accepted("2^32 + 5 by exponent", "42949673.01e2", point, 5);
    // From 2^63 upward in size, in either sign, the level is 0 rather than the low bits.
    accepted("2^63", "9223372036854775808", point, 0);
    accepted("-2^63", "-9223372036854775808", point, 0);
    accepted("2^64", "18446744073709551616", point, 0);
    // These rows need a 64-bit significand and the wider exponent range. With a plain double, 2^63
    // - 1 would already round to 2^63 and give 0.
    if constexpr (std::numeric_limits<long double>::digits >= 64 && maxExponent >= 4932) {
        // The 80-bit extended type only.
        accepted("exponent 499", "1e499", point, 0);
        // Reached because the exponent is 50, still below 500, when its last digit comes.
        accepted("exponent 500", "1e500", point, 0);
        // 2^63 - 1 has its low 64 bits all set, so its low 32 bits read as -1, and its negation
        // reads as 1.
        accepted("2^63 - 1", "9223372036854775807", point, -1);
        accepted("-(2^63 - 1)", "-9223372036854775807", point, 1);
        // The number is rounded to the nearest long double before it is cut.
        accepted("stays below 3", "2.999999999999999999", point, 2);
        accepted("rounds up to 3", "2.9999999999999999999", point, 3);
        accepted("rounds up to 2^32 + 5", "4294967300.9999999999999999999", point, 5);
        accepted("rounds up to 2^63", "9223372036854775807.9999999999", point, 0);
        // 2^61 - 0.3 rounds to 2^61 - 0.25, not up to 2^61.
        accepted("rounds down below 2^61", "2305843009213693951.70", point, -1);
        // 9 - 2^-61 lies halfway between 9 and the long double below it; its last digit
        // decides.
        accepted("60-digit tie reads 9",
            "8.9999999999999999995663191310057982263970188796520233154296875", point, 9);
        accepted("just below that tie reads 8",
            "8.99999999999999999956631913100579822639701887965202331542968749", point, 8);
    }

    // Only spaces, ASCII digits and ASCII signs.
    rejected("leading tab", "\t1");
    rejected("trailing tab", "1\t");
    rejected("inner tab", "1\t2");
    rejected("no-break space", QStringLiteral("\u00a042"));
    rejected("line feed", "42\n");
    rejected("arabic-indic digit", QStringLiteral("\u0663"));
    rejected("fullwidth digit", QStringLiteral("\uff13"));
    rejected("minus sign character", QStringLiteral("\u22125"));
    // Words for special values are refused; only signs, digits, the separator and an exponent make
    // a number.
    rejected("inf", "inf");
    rejected("infinity", "infinity");
    rejected("nan", "nan");
}

void TestNumberConversion::reading()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, isAccepted);
    QFETCH(int, value);

    // parse is given the row's separator directly, so these rows don't depend on the locale.
    const std::optional<long double> number = parse(text, separator);
    QCOMPARE(number.has_value(), isAccepted);
    if (number)
        QCOMPARE(toLevel(*number), value);
}

void TestNumberConversion::parsedValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<long double>("expected");

    // Correctly rounded (half to even), like the compiler's own literals.
    QTest::newRow("7.9") << "7.9" << 7.9L;
    QTest::newRow("-4.9") << "-4.9" << -4.9L;
    QTest::newRow("12.5") << "12.5" << 12.5L;
    QTest::newRow("0.1e1") << "0.1e1" << 1.0L;
    QTest::newRow("1e-5") << "1e-5" << 1e-5L;
    QTest::newRow("18 digits") << "123456789.123456789" << 123456789.123456789L;
    QTest::newRow("2^64 - 1") << "18446744073709551615" << 18446744073709551615.0L;
    QTest::newRow("2^63 by exponent") << "0.9223372036854775808e19" << 9223372036854775808.0L;
    QTest::newRow("many digits")
        << "3.14159265358979323846264338327950288419716939937510582097494459"
        << 3.14159265358979323846264338327950288419716939937510582097494459L;
    QTest::newRow("just below 2^61") << "2305843009213693951.70" << 2305843009213693951.70L;
    // Above 2^64 the long doubles are 2 apart, so 2^64 + 1 is a tie. It goes to the even
    // significand, 2^64.
    QTest::newRow("halfway above 2^64, to even")
        << "18446744073709551617" << 18446744073709551617.0L;
    // Any nonzero digit after the tie breaks it upward, to 2^64 + 2.
    QTest::newRow("past halfway above 2^64") << "18446744073709551617.000000000000000000000001"
                                             << 18446744073709551617.000000000000000000000001L;
    // Digits past the first 12000 significant ones still count as "a little more".
    const QString pastHalfwayLate = "18446744073709551617." + QString(11990, u'0') + u'1';
    // The lone 1 is significant digit 12011: 20 before the point, then 11990 zeros. It still lifts
    // the value to 2^64 + 2.
    QTest::newRow("past halfway in digit 12011") << pastHalfwayLate << 18446744073709551618.0L;
    // Below 2^64 the spacing is 1, so 2^64 - 0.5 is a tie. 2^64 - 1 has an odd significand, so the
    // tie goes up to 2^64.
    QTest::newRow("halfway below 2^64, to even")
        << "18446744073709551615.5" << 18446744073709551616.0L;
    // Ties that only the last of 60 and more digits decide: a reading that kept fewer would land
    // below the tie and round down.
    QTest::newRow("9 - 2^-61, halfway, to even")
        << "8.9999999999999999995663191310057982263970188796520233154296875"
        << 8.9999999999999999995663191310057982263970188796520233154296875L;
    QTest::newRow("just below 9 - 2^-61")
        << "8.99999999999999999956631913100579822639701887965202331542968749999"
        << 8.99999999999999999956631913100579822639701887965202331542968749999L;
    QTest::newRow("1 + 3 * 2^-64, halfway, to even")
        << "1.0000000000000000001626303258728256651011179201304912567138671875"
        << 1.0000000000000000001626303258728256651011179201304912567138671875L;
    // These rows need the wide exponent range; "largest" must equal numeric_limits max bit for
    // bit.
    if constexpr (std::numeric_limits<long double>::max_exponent10 >= 4932) {
        QTest::newRow("large") << "6.02214076e2300" << 6.02214076e2300L;
        QTest::newRow("small") << "-1.602176634e-3000" << -1.602176634e-3000L;
        QTest::newRow("largest") << "1.18973149535723176502e4932"
                                 << std::numeric_limits<long double>::max();
    }
}

void TestNumberConversion::parsedValue()
{
    QFETCH(QString, text);
    QFETCH(long double, expected);

    const std::optional<long double> number = parse(text, u'.');
    QVERIFY(number);
    // Comparing exactText rather than the numbers checks every bit, including the sign of zero,
    // and a failure prints both bit patterns.
    QCOMPARE(exactText(*number), exactText(expected));
}

void TestNumberConversion::channelValueOfExtremeNumbers()
{
    // NaN, both infinities and the largest finite value all give level 0, as does the tiniest
    // negative subnormal once cut.
    QCOMPARE(toLevel(std::numeric_limits<long double>::quiet_NaN()), 0);
    QCOMPARE(toLevel(std::numeric_limits<long double>::infinity()), 0);
    QCOMPARE(toLevel(-std::numeric_limits<long double>::infinity()), 0);
    QCOMPARE(toLevel(std::numeric_limits<long double>::max()), 0);
    QCOMPARE(toLevel(-std::numeric_limits<long double>::denorm_min()), 0);
}

void TestNumberConversion::rejectionMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // The message quotes the text exactly as given, spaces included.
    QTest::newRow("spaces kept") << " 4 2 "
                                 << "' 4 2 ' is not a valid floating point value";
    QTest::newRow("empty") << ""
                           << "'' is not a valid floating point value";
    // A %1 in the input must appear unchanged in the message, not be replaced by anything.
    QTest::newRow("placeholder in text") << "%1x"
                                         << "'%1x' is not a valid floating point value";
}

void TestNumberConversion::rejectionMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    // QFAIL runs only if readLevel returns. A throw of any type other than Exception is not caught
    // here.
    try {
        readLevel(text);
        QFAIL("the text was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestNumberConversion::readingUsesCurrentSeparator()
{
    // The German locale's decimal separator is a comma, and readLevel takes it from the default
    // locale, so a point becomes invalid.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(decimalSeparator(), QChar(u','));
    // -12.5 cuts toward zero to -12.
    QCOMPARE(readLevel("-12,5"), -12);
    QVERIFY_THROWS_EXCEPTION(Exception, readLevel("12.5"));

    // The C locale's separator is a point, which makes a comma invalid again.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(readLevel("12.5"), 12);
    QVERIFY_THROWS_EXCEPTION(Exception, readLevel("12,5"));
}

// The separator is read from the locale at each read: nothing keeps an old one.
void TestNumberConversion::aLocaleChangeIsSeenAtTheNextRead()
{
    const QString systemPoint = QLocale::system().decimalPoint();
    // A system decimal point that isn't exactly one character is expected to fall back to a point.
    const QChar systemSeparator = systemPoint.size() == 1 ? systemPoint.front() : QChar(u'.');

    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QCOMPARE(decimalSeparator(), QChar(0x066B)); // the Arabic decimal separator

    // Setting the default back to the system locale checks that the change is seen at once. It
    // also leaves the system locale in place after this last slot.
    QLocale::setDefault(QLocale::system());
    QCOMPARE(decimalSeparator(), systemSeparator);
}

// Provides main without a GUI application object; the .moc include supplies the meta-object code
// for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestNumberConversion)

#include "tst_number_conversion.moc"
