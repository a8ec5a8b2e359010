// The whole road of an entry: korvane-sim plays an endless game to its end, the player types a
// name and answers "Yes", and headless Chromium opens the address the game handed over.
#include <gtest/gtest.h>

#include <regex>

#include "server_support.h"

namespace korvane::servertest {
namespace {

// The DOM as Chromium has built it from the address.
std::string chromiumDom(const TempDir& dir, const std::string& url) {
    TempDir profile;
    const std::string out = dir / "dom.html", err = dir / "chromium.log";
    const int rc =
        runProgram({"timeout", "120", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                    "--disable-quic", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + profile.path(), "--dump-dom", url},
                   out, err);
    EXPECT_EQ(rc, 0) << readFile(err);
    return readFile(out);
}

// The highlighted row of the ranking page: rank, name as serialised, score.
struct MineRow {
    std::string rank, name, score;
};
std::optional<MineRow> highlighted(const std::string& dom) {
    static const std::regex row(
        "<tr class=\"mine\" id=\"mine\"><td class=\"rank\">([0-9,]+)</td><td class=\"name\">"
        "(.*?)</td><td class=\"score\">([0-9,]+)</td>");
    std::smatch m;
    if (!std::regex_search(dom, m, row)) return std::nullopt;
    // The page groups digits by thousands.
    auto digits = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        return s;
    };
    return MineRow{digits(m[1]), m[2], digits(m[3])};
}

// Text as a DOM serialiser writes it.
std::string domText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

struct GameResult {
    int64_t score = -1;
    bool dialog = false;
    std::vector<std::string> urls;
};

// Plays an endless game with korvane-sim: one strike through an orb between two red blocks,
// then a full board; at the ranking dialog the player types `name` and clicks "Yes".
GameResult playToRanking(const TempDir& app, const std::string& name) {
    const std::string start = "click 10 10\nclick 160 110\n";  // the title, then "A  m o d e"
    const std::string out = app / "sim.out", err = app / "sim.err";
    auto sim = [&](const std::string& script) {
        writeFile(app / "script", script);
        EXPECT_EQ(
            runProgram({KORVANE_SIM_BIN, "--app-dir", app.path(), "--seed", "4", app / "script"},
                       out, err),
            0)
            << readFile(err);
        std::vector<std::string> lines;
        std::istringstream in(readFile(out));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    };
    // Where the lit bulb is for this seed: the same run, stopped early.
    int side = -1, col = -1, row = -1;
    for (const std::string& l : sim(start + "state BulbSide BulbCol BulbRow\n")) {
        std::sscanf(l.c_str(), "BulbSide=%d", &side);
        std::sscanf(l.c_str(), "BulbCol=%d", &col);
        std::sscanf(l.c_str(), "BulbRow=%d", &row);
    }
    GameResult result;
    if (side < 0) {
        ADD_FAILURE() << "no bulb";
        return result;
    }
    std::ostringstream s;
    s << start;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            s << "set " << x << " " << y << " 0\n";
    // The first cell the bolt enters holds a red orb, its two neighbours across the path red
    // blocks, all appearing so that they count once settled; the press lands in the middle of
    // the lit bulb.
    const bool vertical = side == 0 || side == 2;
    const int ox = vertical ? col : (side == 1 ? 8 : 0), oy = vertical ? (side == 0 ? 0 : 8) : row;
    s << "set " << ox << " " << oy << " 85\n";
    for (int d : {-1, 1}) {
        const int nx = vertical ? ox + d : ox, ny = vertical ? oy : oy + d;
        if (nx >= 0 && nx < 9 && ny >= 0 && ny < 9) s << "set " << nx << " " << ny << " 15\n";
    }
    const int px = vertical ? 200 + 30 * col : (side == 1 ? 480 : 160);
    const int py = vertical ? (side == 0 ? 80 : 400) : 120 + 30 * row;
    s << "wait 500\nclick " << px << " " << py << "\nwait 1000\nstate Score\n";
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            s << "set " << x << " " << y << " 15\n";
    s << "wait 5000\nstate Frame2.Visible\n"
      << "click 321 273\ntype " << name << "\nclick 349 296\nurls\n";
    for (const std::string& l : sim(s.str())) {
        if (l.rfind("Score=", 0) == 0) result.score = std::stoll(l.substr(6));
        if (l == "Frame2.Visible=1") result.dialog = true;
        if (l.rfind("http://", 0) == 0) result.urls.push_back(l);
    }
    return result;
}

TEST(RankingEndToEnd, TheGamesYesOpensTheRankingWithTheEntry) {
    TempDir dir;
    writeFile(dir / "server.cfg", kSettings);
    Server server(dir / "ranking.sqlite", dir / "server.cfg", {"--rate-limit", "30"});
    // Two entries already there: the game's score comes between them.
    // Appended rather than "?" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about the
    // insert that operator+ makes of a literal and a temporary.
    ASSERT_EQ(server.get(std::string("?").append(entryQuery(100000, "Champion"))).status, 303);
    ASSERT_EQ(server.get(std::string("?").append(entryQuery(0, "Beginner"))).status, 303);

    TempDir app;
    std::filesystem::create_directories(app / "stage");
    // The line the server printed goes into the game's settings as it is.
    writeFile(app / "ranking.cfg", "address = " + server.address() + "\n" + kSettings);

    size_t expectedRows = 2;
    for (const std::string name : {"Taro + Hanako & co", "稲妻太郎"}) {
        SCOPED_TRACE(name);
        const GameResult game = playToRanking(app, name);
        ASSERT_TRUE(game.dialog);
        ASSERT_GT(game.score, 0);
        ASSERT_EQ(game.urls.size(), 1u);
        ASSERT_EQ(game.urls[0].rfind(server.address() + "?", 0), 0u);
        ++expectedRows;
        // Opened twice, as a reload would: the same row, one entry.
        for (int open = 0; open < 2; ++open) {
            const std::string dom = chromiumDom(dir, game.urls[0]);
            const auto mine = highlighted(dom);
            ASSERT_TRUE(mine) << dom;
            EXPECT_EQ(mine->rank, "2");
            EXPECT_EQ(mine->name, domText(name));
            EXPECT_EQ(mine->score, std::to_string(game.score));
            const std::vector<DbRow> table = readTable(dir / "ranking.sqlite");
            EXPECT_EQ(table.size(), expectedRows);
            EXPECT_EQ(std::count(table.begin(), table.end(), DbRow{name, game.score}), 1);
        }
    }
}

TEST(RankingEndToEnd, AScriptNameIsOnlyText) {
    TempDir dir;
    writeFile(dir / "server.cfg", kSettings);
    Server server(dir / "ranking.sqlite", dir / "server.cfg");
    const std::string name = "<script>x()</script>";  // 20 characters
    const std::string dom =
        chromiumDom(dir, server.address() + "?" + entryQuery(77, "%3Cscript%3Ex()%3C%2Fscript%3E"));
    const auto mine = highlighted(dom);
    ASSERT_TRUE(mine) << dom;
    EXPECT_EQ(mine->name, domText(name));
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(readTable(dir / "ranking.sqlite"), (std::vector<DbRow>{{name, 77}}));
}

// A program started in the background, stopped with SIGTERM at the end.
class Background {
  public:
    // Descriptors that are not close-on-exec are inherited as they are.
    Background(const std::vector<std::string>& argv, const std::string& log) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Background() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = 0;
};

// An X server of the test's own, 800 by 600, that names its display once it is ready.
class Xvfb {
  public:
    explicit Xvfb(const TempDir& dir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = std::make_unique<Background>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "800x600x24", "-nolisten", "tcp", "-noreset"},
            dir / "xvfb.log");
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    const std::string& display() const { return display_; }

  private:
    std::unique_ptr<Background> server_;
    std::string display_;
};

// The X screen as RGB bytes.
std::string grabScreen(const TempDir& dir, const std::string& display) {
    const std::string png = dir / "shot.png", rgb = dir / "shot.rgb";
    std::filesystem::remove(rgb);
    runProgram({"import", "-display", display, "-window", "root", png}, dir / "import.out",
               dir / "import.err");
    runProgram({"convert", png, "-depth", "8", "rgb:" + rgb}, dir / "convert.out",
               dir / "convert.err");
    return readFile(rgb);
}

// Whether the screen shows a page: mostly white, with text on it (an empty X screen is black).
bool pageDrawn(const std::string& rgb) {
    size_t white = 0, dark = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto r = static_cast<unsigned char>(rgb[i]),
                   g = static_cast<unsigned char>(rgb[i + 1]);
        white += r == 255 && g == 255;
        dark += r < 64 && g < 64;
    }
    return white > rgb.size() / 6 && dark > 2000;
}

size_t highlightPixels(const std::string& rgb);

// The screen as Chromium shows the address in an 800 by 600 window, a real browser on an X
// server of its own (headless Chromium's screenshots ignore the scroll to a fragment): taken
// once the page has been drawn and stood still for a second.
std::string chromiumScreen(const TempDir& dir, const std::string& url) {
    Xvfb x(dir);
    EXPECT_FALSE(x.display().empty()) << readFile(dir / "xvfb.log");
    if (x.display().empty()) return "";
    TempDir profile;
    Background browser(
        {"env", "DISPLAY=" + x.display(), "chromium", "--no-sandbox", "--disable-gpu",
         "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.path(),
         "--window-position=0,0", "--window-size=800,600", "--kiosk", url},
        dir / "chromium.log");
    std::string last;
    for (int i = 0; i < 120; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::string now = grabScreen(dir, x.display());
        if (pageDrawn(now) && now == last) return now;
        last = std::move(now);
    }
    ADD_FAILURE() << "the page was not drawn: " << readFile(dir / "chromium.log");
    return last;
}

// Pixels of the highlighted row's background (#fff3a0).
size_t highlightPixels(const std::string& rgb) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        n += rgb[i] == '\xff' && rgb[i + 1] == '\xf3' && rgb[i + 2] == '\xa0';
    return n;
}

TEST(RankingPageInChromium, AnEntryBelowTheBestIsInViewAndEveryLinkResolves) {
    TempDir dir;
    writeFile(dir / "server.cfg", kSettings);
    std::filesystem::create_directories(dir / "web");
    writeFile(dir / "web/index.html", "<!DOCTYPE html><title>Korvane</title>");
    Server server(dir / "ranking.sqlite", dir / "server.cfg",
                  {"--rate-limit", "0", "--web", dir / "web"});
    for (int i = 0; i < 103; ++i)
        ASSERT_EQ(server.get("?" + entryQuery(20000 - i, "best" + std::to_string(i))).status, 303);
    for (int score : {1, 0})
        ASSERT_EQ(server.get("?" + entryQuery(score, "last")).status, 303);

    // The game's request, opened as the game opens it: the entry ranks 104th of 106.
    const std::string request = server.address() + "?" + entryQuery(1500, "Mine");
    const std::string shot = chromiumScreen(dir, request);
    ASSERT_EQ(shot.size(), 800u * 600u * 3u);
    EXPECT_GT(highlightPixels(shot), 800u * 10u);
    EXPECT_EQ(readTable(dir / "ranking.sqlite").size(), 106u);

    // The entry's page (the reload's answer leads to it again) without "#mine" opens at the
    // top, where the row is not.
    const Reply again = rawGet(server.port(), request.substr(request.find("/ranking")));
    ASSERT_EQ(again.status, 303);
    std::string location = headerValue(again, "Location");
    const std::string entryUrl =
        server.address() +
        location.substr(location.find('/'), location.find('#') - location.find('/'));
    EXPECT_EQ(highlightPixels(chromiumScreen(dir, entryUrl)), 0u);

    const std::string dom = chromiumDom(dir, request);
    EXPECT_NE(dom.find("<html lang=\"en\">"), std::string::npos);
    const auto mine = highlighted(dom);
    ASSERT_TRUE(mine) << dom;
    EXPECT_EQ(mine->rank, "104");
    EXPECT_EQ(mine->score, "1500");
    EXPECT_NE(dom.find("Your score 1,500 is number 104 of 106."), std::string::npos);
    // Every link leads somewhere: the style sheet, the full table, its JSON, the game.
    static const std::regex href("href=\"([^\"]*)\"");
    std::vector<std::string> links;
    for (std::sregex_iterator i(dom.begin(), dom.end(), href), end; i != end; ++i)
        links.push_back((*i)[1].str());
    EXPECT_EQ(links, (std::vector<std::string>{"/ranking.css", "/ranking", "/ranking.json", "/"}));
    for (const std::string& link : links) {
        const Reply r = rawGet(server.port(), link);
        EXPECT_EQ(r.status, 200) << link;
    }
}

}  // namespace
}  // namespace korvane::servertest
