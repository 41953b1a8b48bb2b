// What the certificate view draws for a chain and for one root: a band per certificate (blue
// and white in turn when there are several), the values under their labels, hexadecimal
// values broken into lines of sixteen bytes, and nothing for an empty value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringList.h"
#include "userdata/listwindows/CertsWindow.h"

namespace certs_window_test {

// Sixteen texts of one certificate, in the chain's order, with the common name given.
std::vector<std::string> CertificateTexts(const std::string& inCommonName, const std::string& inSignature) {
    return {"DE",
            "",
            inCommonName,
            "Example Org",
            "Web",
            "DE",
            "Berlin",
            "Example Root",
            "Example Org",
            "",
            "3",
            inSignature,
            "AB:CD",
            "01:02",
            "2026-01-01, 00:00:00 GMT",
            "2027-01-01, 00:00:00 GMT"};
}

struct Drawn {
    std::vector<CertsDrawItem> items;
    SInt32 height = 0;
    std::vector<const CertsDrawItem*> Of(CertsDrawItem::Kind inKind) const {
        std::vector<const CertsDrawItem*> found;
        for (const CertsDrawItem& item : items)
            if (item.kind == inKind) found.push_back(&item);
        return found;
    }
    // The value lines drawn after the first label with that text (the subject's, where the
    // issuer has one of the same name).
    std::vector<std::string> ValuesAfter(const std::string& inLabel) const {
        std::vector<std::string> values;
        bool after = false;
        for (const CertsDrawItem& item : items) {
            if (item.kind == CertsDrawItem::kLabel || item.kind == CertsDrawItem::kHeading) {
                if (after) break;
                after = item.text == inLabel;
            } else if (after && item.kind == CertsDrawItem::kValue) {
                values.push_back(item.text);
            }
        }
        return values;
    }
};

Drawn Draw(SInt32 inCount, const std::vector<std::string>& inTexts, bool inSingle) {
    StringList texts;
    for (const std::string& text : inTexts) texts.Add(text.c_str());
    CCertsView view(2, Rect{0, 0, 400, 600}, nullptr);
    view.SetContent(inCount, texts, inSingle);
    Drawn drawn;
    drawn.items = view.Layout(600, drawn.height);
    return drawn;
}

std::vector<std::string> Chain(int inCertificates, const std::string& inSignature = "01:02") {
    std::vector<std::string> texts{"TLS_AES_256_GCM_SHA384"};
    for (int i = 0; i < inCertificates; ++i)
        for (const std::string& text : CertificateTexts("cert " + std::to_string(i), inSignature))
            texts.push_back(text);
    return texts;
}

TEST(CertsView, EachCertificateOfAChainHasABandBlueAndWhiteInTurn) {
    const Drawn three = Draw(3, Chain(3), false);
    const auto bands = three.Of(CertsDrawItem::kBand);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_TRUE(bands[0]->blue);
    EXPECT_FALSE(bands[1]->blue);
    EXPECT_TRUE(bands[2]->blue);
    // Each band holds its certificate's lines and ends where the next begins, 16 pixels apart.
    EXPECT_LT(bands[0]->box.top, bands[0]->box.bottom);
    EXPECT_EQ(bands[1]->box.top, bands[0]->box.bottom + 16);
    EXPECT_EQ(three.height, bands[2]->box.bottom + 16);
    EXPECT_EQ(three.ValuesAfter("Cipher:"), std::vector<std::string>{"TLS_AES_256_GCM_SHA384"});

    const Drawn one = Draw(1, Chain(1), false);
    const auto single = one.Of(CertsDrawItem::kBand);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FALSE(single[0]->blue);
}

TEST(CertsView, ValuesAreBrokenAsTheirKindAsksAndEmptyOnesLeftOut) {
    // A 128-byte signature is shown by its first 84 bytes: 251 characters in lines of 48.
    std::string signature;
    for (int i = 0; i < 84; ++i) signature += std::string(i ? ":" : "") + "5A";
    std::vector<std::string> texts = Chain(1, signature);
    texts[1 + 2] = "Ring 1\rRing 2";  // the subject's common name: one line per value
    texts[1 + 0] = "DE\rBerlin";      // country and state: one line, the break as a space
    const Drawn drawn = Draw(1, texts, false);
    const std::vector<std::string> lines = drawn.ValuesAfter("Signature:");
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].size(), 48u) << i;
    EXPECT_EQ(lines[5].size(), 11u);
    EXPECT_EQ(drawn.ValuesAfter("Common name:").front(), "Ring 1");
    EXPECT_EQ(drawn.ValuesAfter("Common name:").size(), 2u);
    EXPECT_EQ(drawn.ValuesAfter("Country, state:"), std::vector<std::string>{"DE Berlin"});
    // The subject's locality is empty: no label is drawn for it under the subject (the
    // issuer's "Berlin" is the only locality).
    int localities = 0;
    for (const CertsDrawItem* label : drawn.Of(CertsDrawItem::kLabel)) localities += label->text == "Locality:";
    EXPECT_EQ(localities, 1);
}

TEST(CertsView, OneRootOfTheManagerHasNoConnectionPartBandOrFingerprint) {
    std::vector<std::string> record{"1"};
    for (const std::string& text : CertificateTexts("Root", "01:02")) record.push_back(text);
    const Drawn drawn = Draw(1, record, true);
    EXPECT_TRUE(drawn.Of(CertsDrawItem::kBand).empty());
    EXPECT_TRUE(drawn.ValuesAfter("Cipher:").empty());
    EXPECT_TRUE(drawn.ValuesAfter("SHA-1 fingerprint:").empty());
    EXPECT_EQ(drawn.ValuesAfter("Serial number:"), std::vector<std::string>{"01:02"});
    // Without certificates only the connection part is drawn.
    EXPECT_EQ(Draw(0, {"TLS_AES_128_GCM_SHA256"}, false).items.size(), 3u);  // heading, label, cipher
}

}  // namespace certs_window_test
