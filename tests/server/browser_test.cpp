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
        "<tr class=\"mine\" id=\"mine\"><td class=\"rank\">([0-9]+)</td><td class=\"name\">"
        "(.*?)</td><td class=\"score\">([0-9]+)</td>");
    std::smatch m;
    if (!std::regex_search(dom, m, row)) return std::nullopt;
    return MineRow{m[1], m[2], m[3]};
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
    ASSERT_EQ(server.get(std::string("?").append(entryQuery(100000, "Champion"))).status, 200);
    ASSERT_EQ(server.get(std::string("?").append(entryQuery(0, "Beginner"))).status, 200);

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

}  // namespace
}  // namespace korvane::servertest
