// The net ranking: its settings, the request it builds, and the dialog after an endless game.
#include <iterator>

#include "config/RankingConfig.h"
#include "endless_support.h"
#include "forms/Png.h"
#include "forms/Text.h"

namespace korvane::testing {
namespace {

constexpr const char* kAddress = "https://rank.example/cgi-bin/rank.cgi";
const std::string kSettings =
    std::string("address = ") + kAddress + "\noffset = 5000\nmodulus1 = 97\nmodulus2 = 89\n";

struct ConfigCase {
    const char* what;
    std::string text;
    std::string address;
    int64_t offset;
    int32_t modulus1, modulus2;
};

TEST(RankingConfig, ParsesSettingsAndIgnoresMalformedOnes) {
    const RankingConfig d;  // the values used when a setting is absent
    const std::vector<ConfigCase> cases = {
        {"empty", "", "", d.offset, d.modulus1, d.modulus2},
        {"all set", kSettings, kAddress, 5000, 97, 89},
        {"comments, blanks, CRLF", "# x\r\n  address=http://a.example/r # note\r\n\r\noffset=7\r\n",
         "http://a.example/r", 7, d.modulus1, d.modulus2},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "address = http://a.example/r\n",
         "http://a.example/r", d.offset, d.modulus1, d.modulus2},
        {"upper-case scheme", "address = HTTPS://A.example/r", "HTTPS://A.example/r", d.offset,
         d.modulus1, d.modulus2},
        {"not http", "address = ftp://a.example/r", "", d.offset, d.modulus1, d.modulus2},
        {"option-like", "address = --new-window", "", d.offset, d.modulus1, d.modulus2},
        {"blank inside", "address = http://a.example/a b", "", d.offset, d.modulus1, d.modulus2},
        {"query of its own", "address = http://a.example/r?x=1", "", d.offset, d.modulus1,
         d.modulus2},
        {"no host", "address = http://", "", d.offset, d.modulus1, d.modulus2},
        {"no host but a path", "address = https:///r.cgi", "", d.offset, d.modulus1, d.modulus2},
        {"control character", "address = http://a.example/\x01r", "", d.offset, d.modulus1,
         d.modulus2},
        {"offset 0", "offset = 0", "", d.offset, d.modulus1, d.modulus2},
        {"offset negative", "offset = -5", "", d.offset, d.modulus1, d.modulus2},
        {"offset with sign", "offset = +5", "", d.offset, d.modulus1, d.modulus2},
        {"offset largest", "offset = 2147483647", "", 2147483647, d.modulus1, d.modulus2},
        {"offset too large", "offset = 2147483648", "", d.offset, d.modulus1, d.modulus2},
        {"offset junk", "offset = 12abc", "", d.offset, d.modulus1, d.modulus2},
        {"offset empty", "offset =", "", d.offset, d.modulus1, d.modulus2},
        {"offset huge", "offset = 99999999999999999999999", "", d.offset, d.modulus1, d.modulus2},
        {"later line wins", "offset = 5\noffset = 6", "", 6, d.modulus1, d.modulus2},
        {"malformed later line", "offset = 5\noffset = x", "", 5, d.modulus1, d.modulus2},
        {"modulus 0", "modulus1 = 0\nmodulus2 = 0", "", d.offset, d.modulus1, d.modulus2},
        {"moduli that fit", "modulus1 = 200\nmodulus2 = 150", "", d.offset, 200, 150},
        {"check value too large", "modulus1 = 200\nmodulus2 = 200", "", d.offset, d.modulus1,
         d.modulus2},
        {"unknown keys, no '='", "colour = red\naddress http://a.example/r\nOFFSET = 9", "",
         d.offset, d.modulus1, d.modulus2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RankingConfig r = RankingConfig::parse(c.text);
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.modulus1, c.modulus1);
        EXPECT_EQ(r.modulus2, c.modulus2);
    }
}

TEST(RankingConfig, ShippedFileHasNoAddressAndValidNumbers) {
    const RankingConfig r = RankingConfig::load(std::string(KORVANE_SOURCE_DIR) + "/ranking.cfg");
    EXPECT_EQ(r.address, "");
    EXPECT_GE(r.offset, 1);
    EXPECT_LE(static_cast<int64_t>(r.modulus1 - 1) * (r.modulus2 - 1), 32767);
    // A missing file is the same as an empty one.
    EXPECT_EQ(RankingConfig::load("/nonexistent/ranking.cfg").address, "");
}

TEST(RankingRequest, ScoreCheckAndEncodedName) {
    const RankingConfig config = RankingConfig::parse(kSettings);
    const std::string a = std::string(kAddress) + "?";
    struct Case {
        int32_t score;
        std::string name;
        std::string url;
    };
    for (const auto& c : std::vector<Case>{
             {0, "", a + "5000+0+"},
             {1234, "a b+c&d 日本", a + "6234+5390+a%20b%2Bc%26d%20%E6%97%A5%E6%9C%AC"},
             {1, "#?/%~._-AZaz09", a + "5001+1+%23%3F%2F%25~._-AZaz09"},
         }) {
        EXPECT_EQ(rankingRequest(config, c.score, c.name), c.url) << c.name;
    }
    // A sum past the 32-bit range is written exactly.
    RankingConfig big = config;
    big.offset = 2147483647;
    EXPECT_EQ(rankingRequest(big, 2147483647, ""), a + "4294967294+4290+");
}

// An endless game run to its end, with the ranking dialog up.
class RankingDialog : public ::testing::Test {
  protected:
    void start(const std::string& settings, int32_t score = 0) {
        std::filesystem::remove(std::filesystem::path(dir_.path()) / "ranking.cfg");
        if (!settings.empty()) dir_.write("ranking.cfg", settings);
        d_ = std::make_unique<Driver>(AppOptions{dir_.path(), 1});
        g_ = &startEndless(*d_);
        finish(score);
    }
    void finish(int32_t score) {
        d_->app().module().Score = score;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                run(*d_, "set " + std::to_string(x) + " " + std::to_string(y) + " 15");
        d_->wait(4250);
        ASSERT_TRUE(g_->Frame2->Visible());
    }
    void typeName(const std::string& name) {
        clickOn(*d_, *g_->txtName);
        if (!name.empty()) run(*d_, "type " + name);
    }
    // What the driver's `urls` prints, line by line.
    std::vector<std::string> urls() {
        std::istringstream in(run(*d_, "urls"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // After either answer: the exit dialog without its "No".
    void expectExitDialogAfterRanking() {
        EXPECT_FALSE(g_->Frame2->Visible());
        EXPECT_TRUE(g_->Frame1->Visible());
        EXPECT_FALSE(g_->lblExit[0]->Enabled());
    }

    AppDir dir_;
    std::unique_ptr<Driver> d_;
    FrmGame* g_ = nullptr;
};

TEST_F(RankingDialog, YesOpensTheRequestAddress) {
    struct Case {
        int32_t score;
        std::string name;
        std::string url;
    };
    const std::string a = std::string(kAddress) + "?";
    for (const auto& c : std::vector<Case>{
             {0, "", a + "5000+0+"},
             {0, "Taro", a + "5000+0+Taro"},
             {1234, "a b+c&d 日本", a + "6234+5390+a%20b%2Bc%26d%20%E6%97%A5%E6%9C%AC"},
         }) {
        SCOPED_TRACE("name '" + c.name + "'");
        start(kSettings, c.score);
        typeName(c.name);
        EXPECT_EQ(g_->txtName->Text(), c.name);
        clickOn(*d_, *g_->lblRank[0]);
        EXPECT_EQ(urls(), std::vector<std::string>{c.url});
        expectExitDialogAfterRanking();
    }
}

TEST_F(RankingDialog, NoSendsNothing) {
    start(kSettings, 77);
    typeName("Hanako");
    clickOn(*d_, *g_->lblRank[1]);
    EXPECT_TRUE(urls().empty());
    expectExitDialogAfterRanking();
}

TEST_F(RankingDialog, WithoutAUsableAddressYesSendsNothing) {
    for (const std::string& settings : {std::string(), std::string("address =\n"),
                                        std::string("address = file:///etc/passwd\n")}) {
        SCOPED_TRACE("settings '" + settings + "'");
        start(settings, 77);
        typeName("Hanako");
        clickOn(*d_, *g_->lblRank[0]);
        EXPECT_TRUE(urls().empty());
        expectExitDialogAfterRanking();
    }
}

TEST_F(RankingDialog, NameTakesTwentyCharacters) {
    start(kSettings);
    typeName("abcdefghijklmnopqrstu");
    EXPECT_EQ(g_->txtName->Text(), "abcdefghijklmnopqrst");
    for (int i = 0; i < 20; ++i)
        run(*d_, "key 8");
    EXPECT_EQ(g_->txtName->Text(), "");
    // Japanese counts by characters, typed in two pieces.
    run(*d_, "type あいうえおかきくけこさしすせそ");
    run(*d_, "type たちつてとな");
    EXPECT_EQ(g_->txtName->Text(), "あいうえおかきくけこさしすせそたちつてと");
}

// The box takes no control character the ranking server would refuse: C0, DEL and C1.
TEST_F(RankingDialog, NameRefusesControlCharacters) {
    start(kSettings);
    run(*d_, "type a\x7F\u0080b\u0085\u009Fc\u00A0\u00E9\t");
    EXPECT_EQ(g_->txtName->Text(), "abc\u00A0\u00E9");
}

TEST_F(RankingDialog, NameStaysForTheLifeOfTheWindow) {
    start(kSettings);
    typeName("Jiro");
    clickOn(*d_, *g_->lblRank[1]);
    clickOn(*d_, *g_->lblExit[2]);  // "Reset": a new game on the same window
    finish(8);
    EXPECT_EQ(g_->txtName->Text(), "Jiro");
    clickOn(*d_, *g_->lblRank[0]);
    EXPECT_EQ(urls(), std::vector<std::string>{std::string(kAddress) + "?5008+64+Jiro"});
    // A new game window starts with an empty box.
    clickOn(*d_, *g_->lblExit[1]);
    g_ = &startEndless(*d_);
    EXPECT_EQ(g_->txtName->Text(), "");
}

// The name box scrolls as a one-line edit box does: the caret stays in view while a long name
// is typed, the start comes back with Home or with the caret moved left past the left edge,
// and the text being composed stays in view the same way. Read from the driver's `shot`.
class NameBox : public RankingDialog {
  protected:
    // The name box as the window shows it.
    forms::Picture shot() {
        const std::string file = dir_.path() + "/shot.png";
        run(*d_, "shot " + file);
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const auto image = forms::decodePng(bytes);
        EXPECT_TRUE(image.has_value());
        const forms::TextBox& b = *g_->txtName;
        forms::Picture box(b.Width(), b.Height());
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                box.setPixel(x, y, image ? image->pixel(b.absLeft() + x, b.absTop() + y) : 0);
        return box;
    }
    // The caret: the column inside the edge that is the text colour for a whole line height;
    // -1 if there is none.
    int caret(const forms::Picture& box) {
        const forms::TextBox& b = *g_->txtName;
        const int lh = d_->app().text().lineHeight(b.FontSize(), false),
                  top = (b.Height() - lh) / 2;
        for (int x = 1; x < box.width() - 1; ++x) {
            bool line = true;
            for (int y = top; y < top + lh && line; ++y)
                line = box.pixel(x, y) == b.ForeColor();
            if (line) return x;
        }
        return -1;
    }
    // Some of the text shows in the few columns left of x.
    static bool inkLeftOf(const forms::Picture& box, int x) {
        for (int i = std::max(1, x - 6); i < x; ++i)
            for (int y = 1; y < box.height() - 1; ++y)
                if ((box.pixel(i, y) & 0xFF) < 0x80) return true;
        return false;
    }
    void key(forms::Form::EditKey k) { d_->app().editKey(k); }
    // The box with the name's first `n` characters and the caret before them, for comparing.
    forms::Picture startOf(const std::vector<std::string>& chars, size_t n) {
        key(forms::Form::EditKey::End);
        for (size_t i = 0; i < chars.size(); ++i)
            run(*d_, "key 8");
        std::string head;
        for (size_t i = 0; i < n; ++i)
            head += chars[i];
        run(*d_, "type " + head);
        key(forms::Form::EditKey::Home);
        return shot();
    }
    // The first `w` columns of two pictures agree.
    static bool sameLeft(const forms::Picture& a, const forms::Picture& b, int w) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < w; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return false;
        return true;
    }
};

TEST_F(NameBox, KeepsTheCaretInViewWhileTypingAndComesBackToTheStart) {
    for (const std::string& name :
         {std::string(20, 'W'), std::string("あいうえおかきくけこさしすせそたちつてと")}) {
        SCOPED_TRACE(name);
        start(kSettings);
        const std::vector<std::string> chars = forms::utf8Chars(name);
        const int width = g_->txtName->Width();
        int last = -1;
        for (const std::string& ch : chars) {
            run(*d_, "type " + ch);
            const forms::Picture box = shot();
            last = caret(box);
            ASSERT_GE(last, 1) << "no caret after " << g_->txtName->Text();
            EXPECT_TRUE(inkLeftOf(box, last)) << g_->txtName->Text();
        }
        EXPECT_EQ(g_->txtName->Text(), name);
        EXPECT_GT(last, width / 2);  // the end of the name, at the right

        // Home: the start again, as a box holding only the start shows it.
        key(forms::Form::EditKey::Home);
        const forms::Picture home = shot();
        EXPECT_EQ(caret(home), 3);
        // The caret moved left character by character from the end: in view all the way, and
        // the same start at the left edge.
        key(forms::Form::EditKey::End);
        EXPECT_EQ(caret(shot()), last);
        for (size_t i = 0; i < chars.size(); ++i) {
            key(forms::Form::EditKey::Left);
            EXPECT_GE(caret(shot()), 1) << "caret at " << g_->txtName->caret();
        }
        EXPECT_TRUE(shot() == home);
        const int head = d_->app().text().textWidth(chars[0] + chars[1] + chars[2] + chars[3],
                                                    g_->txtName->FontSize(), false);
        EXPECT_TRUE(sameLeft(home, startOf(chars, 5), 3 + head));
    }
}

TEST_F(NameBox, KeepsTheCompositionInView) {
    start(kSettings);
    run(*d_, "type " + std::string(18, 'W'));
    d_->app().composeText("にほんご");
    const forms::Picture box = shot();
    const int at = caret(box);
    ASSERT_GE(at, 1);
    // The underline of the text being composed ends at the caret.
    const forms::TextBox& b = *g_->txtName;
    const int lh = d_->app().text().lineHeight(b.FontSize(), false), top = (b.Height() - lh) / 2;
    EXPECT_EQ(box.pixel(at - 1, top + lh - 1), forms::rgb(0, 0, 160));
    // Committed, the name goes on from where the composition stood.
    run(*d_, "type 日本");
    EXPECT_GE(caret(shot()), 1);
    EXPECT_EQ(g_->txtName->Text(), std::string(18, 'W') + "日本");
}

TEST_F(RankingDialog, NameBoxHasTheFocusWhenTheDialogComesUp) {
    start(kSettings, 5);
    EXPECT_EQ(d_->app().game()->focused(), g_->txtName);
    run(*d_, "type Shiro");
    EXPECT_EQ(g_->txtName->Text(), "Shiro");
}

TEST_F(RankingDialog, KeysReachTheWindowWhileTheNameBoxHasTheFocus) {
    start(kSettings);
    typeName("Saburo");
    ASSERT_EQ(d_->app().game()->focused(), g_->txtName);
    run(*d_, "key 13");
    EXPECT_EQ(g_->GameOver, -1);
    EXPECT_TRUE(g_->Frame2->Visible());
    EXPECT_EQ(g_->txtName->Text(), "Saburo");
    run(*d_, "key 27");
    EXPECT_EQ(state(*d_, "window"), "title");
    EXPECT_TRUE(urls().empty());
}

}  // namespace
}  // namespace korvane::testing
