// A person typing dates the server cannot use and pressing OK, with velhost against a real
// velserver: the field's message, no job on the server; in every date style the company uses.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/suite/server/server_process.h"
#include "tests/support/shell.h"
#include "tests/support/demo_users.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kBadDate = "dialog error 日期或时间格式不正确！";

class VelhostDates : public ::testing::Test {
protected:
    VelhostDates() : server_(dir_.File("server.db")) {}

    std::string Velhost(const std::string& words) {
        std::string cmd = "env -u VEL_REGISTRY TMPDIR=" + veltest::ShellQuote(dir_.Path()) + " " +
                          veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") + " " + words + " 2>&1";
        return veltest::ShellOutput(cmd);
    }
    std::string Server() const { return "--server localhost:" + std::to_string(server_.Port()); }
    std::string Play(const std::string& script) {
        dir_.Write("script.txt", script);
        return Velhost("run " + Server() + " " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " +
                       veltest::ShellQuote(dir_.File("script.txt")));
    }
    // The company's date type and separator, as an administrator would set them.
    void SetDateStyle(const std::string& type, const std::string& separator) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.File("server.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        std::string sql = "DELETE FROM SYSINFO WHERE COMPANY='DEMO' AND NAME IN ('Sys001','Sys002');"
                          "INSERT INTO SYSINFO (COMPANY, NAME, VALUE, SEQ) VALUES ('DEMO','Sys001','" + type +
                          "',1),('DEMO','Sys002','" + separator + "',2);";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    veltest::TempDir dir_;
    // velhost signs in over TCP as its default user, the demo user.
    veltest::ScopedEnv password_{"VEL_PASSWORD", veltest::kDemoPassword};
    ServerProcess server_;
};

}  // namespace

TEST_F(VelhostDates, InvalidDatesPressedWithOkGiveTheFieldsMessageAndNoJob) {
    struct Case {
        const char* type;
        const char* separator;
        const char* script;
        const char* dialog;
    } cases[] = {
        {"1", "/", "type ed01 2024/13\n", kBadDate},
        {"1", "/", "type ed01 1752/12\n", kBadDate},
        {"1", "/", "type ed01 2024/05\ntype edPrintDate 2024/02/30\n", kBadDate},
        {"1", "/", "type ed01 2024/05\nclick rdoExceptTime\ntype edDate 2024/13/01\n", kBadDate},
        {"1", "/", "type ed01 2024/05\nclick rdoExceptTime\ntype edDate 2024/05/01\ntype edHour 25\n", kBadDate},
        {"1", "/", "type ed01 2024/05\ntype edNoteID ZZZ\n", "dialog warning "},
        {"4", "-", "type ed01 13-13\n", kBadDate},
        {"4", "-", "type ed01 00-05\n", kBadDate},
        {"5", "/", "type ed01 113/13\n", kBadDate},
        {"5", "/", "type ed01 113/00\n", kBadDate},
        {"5", "/", "type ed01 113/05\ntype edPrintDate 113/02/30\n", kBadDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.script);
        SetDateStyle(c.type, c.separator);
        std::string out = Play(std::string(c.script) + "click btnOk\n");
        EXPECT_NE(out.find(c.dialog), std::string::npos) << out;
        EXPECT_EQ(out.find("作业已送出"), std::string::npos) << out;
        EXPECT_TRUE(Has(out, "result 0 null")) << out;
    }
    int rc = -1;
    std::string jobs = veltest::ShellOutput("env -u VEL_REGISTRY " + veltest::ShellQuote(std::string(VEL_BIN_DIR) + "/velhost") +
                                                " jobs " + Server() + " 2>&1",
                                            &rc);
    EXPECT_EQ(rc, 0) << jobs;
    EXPECT_EQ(jobs, "");
}

// The separator setting reaches what the person types and what is packed; a valid date in
// that style goes to the server.
TEST_F(VelhostDates, TheCompanysSeparatorIsTheOneTypedAndPacked) {
    SetDateStyle("1", "-");
    std::string out = Play("type ed01 2024-05\nshow ed01.EditMask\nvalue ed01\n"
                           "type edPrintDate 2024-02-29\nkey edPrintDate Tab\nvalue edPrintDate\nclick btnOk\n");
    EXPECT_TRUE(Has(out, "ed01.EditMask=9999-99;1; ")) << out;
    EXPECT_TRUE(Has(out, "ed01=\"202405\"")) << out;
    EXPECT_TRUE(Has(out, "edPrintDate=\"20240229\"")) << out;
    EXPECT_NE(out.find("作业已送出"), std::string::npos) << out;
    std::string jobs = Velhost("jobs " + Server());
    EXPECT_NE(jobs.find("QMLK07"), std::string::npos) << jobs;

    // Day first with dots: the date picker's answer is shown that way and read back.
    SetDateStyle("3", ".");
    out = Play("date 20240507\nkey edPrintDate F2\nshow edPrintDate.Text\ntype ed01 05.2024\nvalue ed01\nvalue edPrintDate\n");
    EXPECT_TRUE(Has(out, "edPrintDate.Text=07.05.2024")) << out;
    EXPECT_TRUE(Has(out, "ed01=\"202405\"")) << out;
    EXPECT_TRUE(Has(out, "edPrintDate=\"20240507\"")) << out;
}

// Saving a scheme or turning the page with a bad year-month says so once, opens no save
// dialog and leaves the person in the field.
TEST_F(VelhostDates, ASchemeSaveOrPageChangeWithABadYearMonthSaysSoOnce) {
    for (const char* action : {"click btnInsert\n", "key ed01 Ctrl+Tab\n"}) {
        std::string out = Play(std::string("type sp03.edBegin W01\ntype ed01 2024/13\n") + action +
                               "show frmQMLK07.ActiveControl\nshow pgOption.ActivePage\n");
        size_t first = out.find(kBadDate);
        ASSERT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(kBadDate, first + 1), std::string::npos) << out;
        EXPECT_TRUE(Has(out, "frmQMLK07.ActiveControl=ed01")) << out;
        EXPECT_TRUE(Has(out, "pgOption.ActivePage=tsOption1")) << out;
    }
}
