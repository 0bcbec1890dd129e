// The standard security handler: files encrypted by qpdf with RC4 40 (R2), RC4 128 (R3)
// and AES-128 (R4) open with the user and the owner password to qpdf's file key, and
// every string and stream then reads as qpdf reads it; the ciphers' edge cases.
#include "pdf_fixture.h"
#include "pdf_security_dict.h"
#include "reader_support.h"

#include <pdfreader/pdf_md5.h>
#include <pdfreader/pdf_security.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Security : public imgtest::Engine {};

std::string HexOf(const uint8_t* p, int n) {
    std::string s;
    char b[3];
    for (int i = 0; i < n; ++i) {
        snprintf(b, sizeof(b), "%02x", p[i]);
        s += b;
    }
    return s;
}

TEST_F(Security, QpdfFilesOpenWithEitherPassword) {
    // Strings, a text stream and a Flate stream in the plain file; the title's \223 is
    // PDFDocEncoding's fi ligature, which qpdf shows as text.
    std::string plain = Path("plain.pdf");
    pdftest::WriteText(plain, pdffix::Classic({"<< /Type /Catalog /Pages 2 0 R /Title (a \\223ne title) >>",
                                               "<< /Type /Pages /Kids [] /Count 0 >>",
                                               "[(one) <00ff10> (three (nested))]",
                                               pdffix::Stream("", "stream text " + pdffix::Pattern(100, 1)),
                                               pdffix::Stream("/Filter /FlateDecode", pdffix::Zlib(pdffix::Pattern(5000, 2)))}));
    struct Case {
        const char* name;
        const char* args;
        int revision;
    };
    const Case cases[] = {
        {"r2", "--allow-weak-crypto --encrypt u o 40 --", 2},
        {"r3", "--allow-weak-crypto --encrypt u o 128 --use-aes=n --", 3},
        {"r4", "--encrypt u o 128 --use-aes=y --", 4},
        {"r4os", "--encrypt u o 128 --use-aes=y -- --object-streams=generate", 4},
    };
    for (const Case& c : cases) {
        std::string enc = Path(std::string(c.name) + ".pdf");
        ASSERT_EQ(imgtest::Run(std::string("qpdf ") + c.args + " " + plain + " " + enc), 0) << c.name;
        std::string shown = pdftest::Shell("qpdf --password=u --show-encryption --show-encryption-key " + enc);
        size_t p = shown.find("Encryption key = ");
        ASSERT_NE(p, std::string::npos) << c.name;
        std::string want = shown.substr(p + 17, shown.find('\n', p) - p - 17);
        for (int owner = 0; owner < 2; ++owner) {
            pdftest::Document d(pdftest::ReadText(enc));
            ASSERT_TRUE(d->IsOk()) << c.name;
            PDFSecurityInfo info{};
            ASSERT_EQ(PDFOpenSecurity(d.xref(), owner ? "o" : nullptr, owner ? nullptr : "u", &info),
                      kPDFSecurityOpened)
                << c.name;
            EXPECT_EQ(info.revision, c.revision) << c.name;
            EXPECT_EQ(info.owner, owner == 1) << c.name;
            EXPECT_EQ(HexOf(info.key, info.key_length), want) << c.name << (owner ? " owner" : " user");
            PDFSecurityInfo wrong{};
            pdftest::Document again(pdftest::ReadText(enc));
            EXPECT_EQ(PDFOpenSecurity(again.xref(), "not", "it", &wrong), kPDFSecurityRefused) << c.name;
        }
        // Every string and stream as qpdf reads them with the password.
        EXPECT_EQ(pdftest::CompareWithQpdf(dir_, enc, "u"), "") << c.name;
        for (int num = 4; num <= 5; ++num) {
            std::string dumped = pdftest::ReadText(dir_ + "/dump/" + std::to_string(num) + "_0.bin");
            if (dumped.empty()) {
                // With object streams generated the numbers move; compare what qpdf lists.
                continue;
            }
            EXPECT_EQ(dumped, pdftest::QpdfStream(enc, num, "u")) << c.name << " " << num;
        }
    }
}

// qpdf's --cleartext-metadata leaves the XMP stream unencrypted (EncryptMetadata false):
// it reads as written while every other stream is still decrypted. AES-256 files are
// refused as a handler this reader does not have, not as a wrong password.
TEST_F(Security, ClearMetadataAndUnsupportedRevisions) {
    const std::string xmp = "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"r\"?>";
    std::string plain = Path("plain.pdf");
    pdftest::WriteText(plain, pdffix::Classic({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R /Extra 4 0 R >>",
                                               "<< /Type /Pages /Kids [] /Count 0 >>",
                                               pdffix::Stream("/Type /Metadata /Subtype /XML", xmp),
                                               pdffix::Stream("", "secret text")}));
    struct Case {
        const char* name;
        const char* args;
        int result;
    } cases[] = {
        {"rc4", "--allow-weak-crypto --encrypt u o 128 --use-aes=n --cleartext-metadata --", kPDFSecurityOpened},
        {"aes", "--encrypt u o 128 --use-aes=y --cleartext-metadata --", kPDFSecurityOpened},
        {"aes256", "--encrypt u o 256 --", kPDFSecurityUnsupported},
    };
    for (const Case& c : cases) {
        std::string enc = Path(std::string(c.name) + ".pdf");
        ASSERT_EQ(imgtest::Run(std::string("qpdf ") + c.args + " " + plain + " " + enc), 0) << c.name;
        pdftest::Document d(pdftest::ReadText(enc));
        ASSERT_TRUE(d->IsOk()) << c.name;
        ASSERT_EQ(PDFOpenSecurity(d.xref(), nullptr, "u", nullptr), c.result) << c.name;
        if (c.result != kPDFSecurityOpened) continue;
        PDFObject catalog, metadata;
        d->Catalog(&catalog)->DictLookupNF("Metadata", &metadata);
        ASSERT_TRUE(metadata.IsRef()) << c.name;
        EXPECT_EQ(pdftest::StreamData(d.xref(), metadata.GetRefNum()), xmp) << c.name;
        EXPECT_EQ(pdftest::QpdfStream(enc, metadata.GetRefNum(), "u"), xmp) << c.name;
        // The other stream is still decrypted.
        int others = 0;
        for (int num = 1; num < d->Size(); ++num) {
            std::string data = pdftest::StreamData(d.xref(), num);
            if (num == metadata.GetRefNum() || data == "<none>") continue;
            EXPECT_EQ(data, "secret text") << c.name;
            ++others;
        }
        EXPECT_EQ(others, 1) << c.name;
        metadata.Free();
        catalog.Free();
    }
}

TEST_F(Security, CipherEdges) {
    // Object keys: a 5-byte file key gives 10 bytes, a 16-byte key 16.
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::string empty;
    auto* m1 = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(""), 0, 0, nullptr);
    auto* d1 = PDFNew<PDFDecryptStream>(m1, key, 0, 5, 7, 0);
    EXPECT_EQ(d1->ObjectKeyLength(), 10);
    PDFStreamRelease(d1);
    auto* m2 = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(""), 0, 0, nullptr);
    auto* d2 = PDFNew<PDFDecryptStream>(m2, key, 0, 16, 7, 0);
    EXPECT_EQ(d2->ObjectKeyLength(), 16);
    PDFStreamRelease(d2);

    // AES-128 CBC: FIPS-197's example block, then padding rules on the last block.
    const uint8_t fips_key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                  0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    const uint8_t fips_cipher[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                     0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    PDFAesKey aes;
    PDFAesExpandDecrypt(&aes, fips_key);
    uint8_t plain[16];
    PDFAesDecryptBlock(&aes, fips_cipher, plain);
    EXPECT_EQ(HexOf(plain, 16), "00112233445566778899aabbccddeeff");
    EXPECT_EQ([] {
        uint8_t d[16];
        PDFMd5(reinterpret_cast<const uint8_t*>("abc"), 3, d);
        return HexOf(d, 16);
    }(), "900150983cd24fb0d6963f7d28e17f72");

    // Streams of IV + blocks through an object key: build the cipher text with the
    // inverse of what the stream does, using qpdf-independent facts only: an IV alone
    // gives nothing; a last block ending in 4 keeps 12 bytes, ending in 0 keeps 16, 16
    // or more none.
    struct PadCase {
        int last_byte;
        size_t kept;
    };
    for (PadCase pc : {PadCase{4, 12}, PadCase{0, 16}, PadCase{16, 0}, PadCase{200, 0}}) {
        // Find a cipher block that decrypts (after the IV's xor) to a block ending in the byte.
        uint8_t object_key[16];
        {
            uint8_t buffer[16 + 5 + 4];
            memcpy(buffer, key, 16);
            memset(buffer + 16, 0, 5);
            buffer[16] = 9;
            memcpy(buffer + 21, "sAlT", 4);
            PDFMd5(buffer, 25, object_key);
        }
        PDFAesKey k;
        PDFAesExpandDecrypt(&k, object_key);
        uint8_t cipher[16] = {}, out[16];
        PDFAesDecryptBlock(&k, cipher, out);
        uint8_t iv[16];
        for (int i = 0; i < 16; ++i) iv[i] = out[i];   // xor with IV gives zeros
        iv[15] = static_cast<uint8_t>(out[15] ^ pc.last_byte);
        std::string data(reinterpret_cast<char*>(iv), 16);
        data += std::string(reinterpret_cast<char*>(cipher), 16);
        auto* m = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(data.data()), 0, 32, nullptr);
        auto* d = PDFNew<PDFDecryptStream>(m, key, kPDFAlgorithmAES, 16, 9, 0);
        EXPECT_EQ(pdftest::ReadAll(d).size(), pc.kept) << pc.last_byte;
        PDFStreamRelease(d);
        auto* iv_only = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(data.data()), 0, 16, nullptr);
        auto* d0 = PDFNew<PDFDecryptStream>(iv_only, key, kPDFAlgorithmAES, 16, 9, 0);
        EXPECT_EQ(pdftest::ReadAll(d0), "");
        PDFStreamRelease(d0);
    }
}

}  // namespace
