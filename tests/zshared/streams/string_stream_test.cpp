// Text streams over a String: what dumps write (decimal numbers, 8-bit and
// UTF-16 texts, indentation) and how the text is read back.
#include <gtest/gtest.h>

#include <string>

#include "zshared/streams/memory_stream.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/streams/string_stream.h"

namespace orx {
namespace {

// Gives the whole text written so far, wherever the read position stands, as UTF-8 that can be
// compared with plain literals.
std::string Utf8(String_Stream const& s) { return s.get_String().toUtf8(); }

TEST(StringStream, WritesNumbersInDecimalAndTextsAsTheyAre) {
    smart_ptr<String_Stream> s(new String_Stream);
    I_OStream& out = *s;
    out.put(-42);
    out.put(' ');
    out.put(4000000000u);
    out.put(' ');
    out.put(static_cast<short>(-7));
    out.put(' ');
    // An unsigned char is written as the number 200, while a plain char such as the blanks here is
    // written as a character. A bool becomes 1.
    out.put(static_cast<unsigned char>(200));
    out.put(' ');
    out.put(true);
    out.put(' ');
    out.put(-9000000000LL);
    out.put(' ');
    out.put(18446744073709551615ULL);
    out.put(' ');
    out.put(static_cast<unsigned long>(12));
    out.put(' ');
    out.put("caf\xc3\xa9", -1);  // 8-bit texts are UTF-8
    out.put(u" \u00fcber", -1);
    out.put("xyz", 1);
    out.put(u"abc", 2);
    out.put(static_cast<char const*>(nullptr), -1);
    // The literal is split after \xbc because the "be" that follows would otherwise be read as
    // more hex digits. The tail "xab" comes from the counts 1 and 2, and the null text adds
    // nothing.
    EXPECT_EQ(Utf8(*s), "-42 4000000000 -7 200 1 -9000000000 18446744073709551615 12 caf\xc3\xa9 \xc3\xbc" "berxab");
}

TEST(StringStream, DumpIndentation) {
    smart_ptr<String_Stream> s(new String_Stream);
    s->WriteIndent();
    s->put("Query\n", -1);
    // Changing the depth writes nothing by itself, and neither does a newline in a text: a line is
    // indented only where WriteIndent is called before it.
    s->IndentRight();
    s->WriteIndent();
    s->put("FROM\n", -1);
    s->IndentRight();
    s->WriteIndent();
    s->put(u"t1\n", -1);
    s->IndentLeft();
    s->IndentLeft();
    s->IndentLeft();  // never below zero
    s->WriteIndent();
    s->put("end\n", -1);
    EXPECT_EQ(Utf8(*s), "Query\n\tFROM\n\t\tt1\nend\n");
}

TEST(StringStream, ReadsBackWhatItWrote) {
    smart_ptr<String_Stream> s(new String_Stream);
    s->put(-12345);
    s->put(' ');
    s->put(77u);
    s->put('\n');
    s->put(2.5);
    s->put(' ');
    s->put(-1.25e-3);
    s->put(u" x", -1);

    int i = 0;
    unsigned int u = 0;
    double d1 = 0, d2 = 0;
    char c = 0;
    // No seek is needed first: the gets start at the beginning of the text although the puts have
    // just written to its end.
    s->get(i);
    // A number read skips the white space before it, so the blank and the newline between the
    // numbers need no gets of their own.
    s->get(u);
    s->get(d1);
    s->get(d2);
    // A char read skips nothing. It returns the blank left after the last number, and only the
    // second get reaches the "x".
    s->get(c);  // the space
    s->get(c);
    EXPECT_EQ(i, -12345);
    EXPECT_EQ(u, 77u);
    EXPECT_DOUBLE_EQ(d1, 2.5);
    EXPECT_DOUBLE_EQ(d2, -1.25e-3);
    EXPECT_EQ(c, 'x');
    EXPECT_FALSE(s->get_Eof());
    // The text was used up by the "x" without the end being reported; this further read is the one
    // that sets the flag, and it puts 0 into i.
    s->get(i);
    EXPECT_TRUE(s->get_Eof());
    EXPECT_EQ(i, 0);
}

TEST(StringStream, ReadingPastTheEnd) {
    smart_ptr<String_Stream> s(new String_Stream(String(u"abc")));
    char16_t units[5] = {u'?', u'?', u'?', u'?', u'?'};
    // The three units there are get delivered and the rest of the buffer is filled with zeros, so
    // none of the "?" marks survive.
    s->get(units, 5);
    EXPECT_EQ(std::u16string(units, 3), u"abc");
    EXPECT_EQ(units[3], 0);
    EXPECT_EQ(units[4], 0);
    EXPECT_TRUE(s->get_Eof());
    s->Reset();
    EXPECT_TRUE(s->CanRead());
    unsigned long long big = 5;
    // Reset made the stream readable again but brought no new text, so this read reports the end
    // once more and overwrites the 5 with 0.
    s->get(big);
    EXPECT_EQ(big, 0u);
    EXPECT_TRUE(s->get_Eof());
}

TEST(StringStream, NegativeTextIsNoUnsignedNumber) {
    smart_ptr<String_Stream> s(new String_Stream(String(u"-5")));
    unsigned int v = 9;
    // The stream refuses the minus sign and gives 0, unlike u_ustoul, which wraps a negative text
    // around to a large number.
    s->get(v);
    EXPECT_EQ(v, 0u);
}

TEST(StringStream, RawBytesAreUtf8BothWays) {
    smart_ptr<String_Stream> s(new String_Stream);
    // "é€😀" split inside each character across raw writes.
    std::string text = "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    // With one byte per put, the stream has to keep the start of a character until its last byte
    // arrives: 2, 3 and 4 bytes for the three characters, 9 in all.
    for (char ch : text) {
        auto b = static_cast<std::uint8_t>(ch);
        s->put(&b, 1);
    }
    EXPECT_EQ(s->get_String().length(), 4);  // é, €, and a surrogate pair
    EXPECT_EQ(Utf8(*s), text);

    std::uint8_t out[16] = {};
    // The read gives whole characters only. After the two bytes of é, two of the four places are
    // left and € needs three, so the answer is 2. That is no end of input, since text remains.
    EXPECT_EQ(s->get(out, 4), 2u);  // é whole, € does not fit in the rest
    EXPECT_FALSE(s->get_Eof());
    // The remaining 3 + 4 bytes fit easily. The read now falls short of 14 because the text is
    // used up, so this time the end is reported.
    EXPECT_EQ(s->get(out + 2, 14), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), text);
    EXPECT_TRUE(s->get_Eof());
}

TEST(StringStream, IncompleteCharacterIsWrittenOutOnFlush) {
    smart_ptr<String_Stream> s(new String_Stream);
    // The last two bytes are the start of a three-byte character. They are held back, not shown in
    // the text, because a later put could still complete it.
    s->put("ab\xe2\x82", -1);
    EXPECT_EQ(Utf8(*s), "ab");
    s->Flush();
    EXPECT_EQ(s->get_String().length(), 3);  // the broken character became one replacement
}

TEST(StringStream, CopiesBetweenStreams) {
    smart_ptr<String_Stream> text(new String_Stream(String(u"line one\nline \u00e9")));
    smart_ptr<String_Stream> copy(new String_Stream);
    copy->put(static_cast<I_IStream&>(*text));
    EXPECT_EQ(copy->get_String(), text->get_String());

    // A binary source's bytes arrive as UTF-8 text.
    std::string utf8 = "x\xc3\xa9y";
    // The stream hands over raw bytes with no knowledge of text; it is the receiving String_Stream
    // that decodes the 4 bytes into 3 characters.
    smart_ptr<Memory_Stream> bytes(
        new Memory_Stream(reinterpret_cast<std::uint8_t const*>(utf8.data()), utf8.size()));
    smart_ptr<String_Stream> fromBytes(new String_Stream);
    fromBytes->put(static_cast<I_IStream&>(*bytes));
    EXPECT_EQ(Utf8(*fromBytes), utf8);
}

TEST(StringStream, SeekCountsCodeUnits) {
    smart_ptr<String_Stream> s(new String_Stream(String(u"0123456789")));
    // Despite its name, get_ByteSize counts UTF-16 units here: ten digits give 10, not 20. Seek
    // and Tell use the same unit, so 3 from the end is position 7.
    EXPECT_EQ(s->get_ByteSize(), 10u);
    EXPECT_EQ(s->Seek(3, kSeekFromEnd), 7u);
    char c = 0;
    s->get(c);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(s->Seek(11, kSeekFromStart), kSeekFailed);
    // The position is 8 because of the one character read from 7; the failed seek past the end did
    // not move it.
    EXPECT_EQ(s->Tell(), 8u);
    EXPECT_EQ(s->QueryInterface(IID_I_OStream), static_cast<I_OStream*>(s.get()));
    s->Clear();
    EXPECT_EQ(s->get_ByteSize(), 0u);
}

}  // namespace
}  // namespace orx
