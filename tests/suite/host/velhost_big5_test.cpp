// velhost run on a Big5 screen (UICodePage=950), on a Big5 machine and on a GB one: every text
// a person reads on the form, its system page and the scheme save dialog is the traditional
// form of what the form was authored with; language files are read into the screen once; a
// broken one is reported and the form still opens. A GB screen on a Big5 machine reads GB under
// the machine's title bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/client_install.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Quote(const std::string& word) { return veltest::ShellQuote(word); }

class VelhostBig5 : public ::testing::Test {
protected:
    VelhostBig5() {
        veltest::WriteClientInstallation(dir_, "127.0.0.1", 211, "[CodePage]\nUICodePage=950\n");
    }
    // The installed client in local mode on a machine of code page `acp`; the host shows texts
    // as the screen reads them.
    std::string Play(const std::string& script, const std::string& acp = "950") {
        dir_.Write("script.txt", script);
        std::string cmd = "env VEL_ACP=" + acp + " VEL_REGISTRY=" + Quote(dir_.File("registry.ini")) +
                          " VEL_SERVER_DB=" + Quote(dir_.File("local.db")) + " TMPDIR=" + Quote(dir_.Path()) + " " +
                          Quote(std::string(VEL_BIN_DIR) + "/velhost") + " run " +
                          Quote(std::string(VEL_BIN_DIR) + "/QMLK07C.so") + " " + Quote(dir_.File("script.txt")) + " 2>&1";
        return veltest::ShellOutput(cmd);
    }
    void WriteLanguageFile(const std::string& package, const std::string& body) {
        dir_.Write("client/MultiLanguage/CHT/" + package + ".Lng", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body);
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

    veltest::TempDir dir_;
};

struct Shown {
    const char* property;     // as the script names it
    const char* traditional;  // what the screen shows
};

}  // namespace

TEST_F(VelhostBig5, EveryTextOfThePanelsTheSystemPageAndTheSaveDialogIsTraditional) {
    const std::vector<Shown> form = {
        {"sp02.Caption", "選擇品號"},
        {"sp02.HintWord", "區間選擇"},
        {"sp02.chkUserChoice.Caption", "區間選擇"},
        {"sp02.ChildHints.CommaText", "用戶自定輸入方式,[F2]品號信息查詢,品號信息查詢,[F2]品號信息查詢,品號信息查詢,"
                                      "多選-己選擇的信息,多選-信息開窗,多選-刪除一筆信息,多選-刪除己選信息"},
        {"sp02.edBegin.Hint", "[F2]品號信息查詢"},
        {"sp02.ListBox.Hint", "多選-己選擇的信息"},
        {"sp02.BeginWords.CommaText", "起,起"},
        {"sp02.FinalWords.CommaText", "止,止"},
        {"sp02.lblBegin.Caption", "起"},
        {"sp02.lblFinal.Caption", "止"},
        {"sp03.Caption", "選擇倉庫"},
        {"sp03.HintWord", "區間選擇"},
        {"sp03.ChildHints.CommaText", "用戶自定輸入方式,[F2]倉庫信息查詢,倉庫信息查詢,[F2]倉庫信息查詢,倉庫信息查詢,"
                                      "[F2]倉庫信息查詢,倉庫信息查詢,多選-刪除一筆信息,多選-刪除己選信息"},
        {"sp03.btnList.Hint", "倉庫信息查詢"},
        {"sp03.FinalWords.CommaText", "止,\"止 \""},
        {"cboDateType.Text", "公曆 YYYYMMDD"},
        {"cboDateType.Items.CommaText", "\"公曆 YYYYMMDD\",\"公曆 MMDDYYYY\",\"公曆 DDMMYYYY\",\"民國年 YYMMDD\",\"民國年 YYYMMDD\""},
        {"tsOption2.Caption", "系統選項"},
        {"lblToday.Caption", "製表日期"},
        {"edPrintDate.Hint", "[F2]日期快手"},
        {"grpGenTime.Caption", "生成時間"},
        {"rdoRealTime.Caption", "實時生成信息"},
        {"rdoQueue.Caption", "放入工作隊列"},
        {"rdoQueue.Hint", "排入工作隊列等候運行"},
        {"rdoExceptTime.Hint", "按設置時間生成報表"},
        {"lalHour.Caption", "時"},
        {"chkNotify.Caption", "完成後通知"},
        {"btnNotify.Hint", "選擇需要通知的用戶"},
        {"grpGenType.Caption", "報表生成選項"},
        {"chkView.Hint", "生成報表檔"},
        {"chkHTML.Caption", "可供網頁瀏覽"},
        {"chkDirectPrint.Caption", "直接打印"},
        {"lblDateType.Caption", "日期類型"},
        {"grpNote.Caption", "頁腳"},
        {"edNoteID.Hint", "[F2]頁腳信息查詢"},
        {"chkNoteEPPrint.Caption", "每頁打印頁腳"},
        {"grpSignIn.Caption", "籤核"},
        {"edSignInID.Hint", "[F2]籤核信息查詢"},
        {"chkSignInEPPrint.Caption", "每頁打印籤核"},
        {"miOKExit.Caption", "處理後直接退出作業(&C)"},
    };
    const std::vector<Shown> dialog = {
        {"lblCondition.Caption", "         方案名"},
        {"gbDateFields.Caption", "日期字段"},
        {"lblDateCondition.Caption", "      條件"},
        {"spDate_B.Caption", "起始日期"},
        {"lblRunDay_B.Caption", "        =預定運行日"},
        {"cboSetDay_B1.Items.CommaText", "周,月"},
        {"cboSetDay_B2.Items.CommaText", "加/減,第一天,最後一天"},
        {"spDate_E.Caption", "截止日期"},
        {"edSetDate.Caption", "變動日期"},
        {"lblDays1.Caption", "天"},
        {"btnOk.Caption", "確定"},
        {"btnCancel.Caption", "取消"},
    };
    std::string script;
    for (const Shown& s : form) script += std::string("show ") + s.property + "\n";
    script += "type ed01 2024/03\nclick btnInsert\n";
    for (const Shown& s : dialog) script += std::string("show ") + s.property + "\n";
    script += "click btnCancel\nshow cboDateType.Text\n";
    for (const char* acp : {"950", "936"}) {
        SCOPED_TRACE(std::string("machine code page ") + acp);
        std::string out = Play(script, acp);
        for (const auto* table : {&form, &dialog})
            for (const Shown& s : *table) EXPECT_TRUE(Has(out, std::string(s.property) + "=" + s.traditional)) << s.property;
        EXPECT_EQ(out.find("error line"), std::string::npos) << out;
        EXPECT_EQ(out.find("dialog error"), std::string::npos) << out;
    }
}

// The program's default footer and sign-off arrive while the form is being set up, before its
// texts are converted: on a Big5 screen they read traditional all the same, reach the server
// as the database holds them, and the job's printed page shown on that screen reads traditional
// too. A code typed or picked later is converted once.
TEST_F(VelhostBig5, TheDefaultFooterAndSignOffReadTraditionalOnScreenAndInTheJobsPage) {
    const std::vector<Shown> defaults = {
        {"edNoteID.Text", "F01"},   {"edNote1.Text", "本表僅供內部使用"}, {"edNote2.Text", "金額單位：元"},
        {"edNote3.Text", ""},       {"edSignInID.Text", "S01"},          {"edSignIn1.Text", "製表"},
        {"edSignIn2.Text", "審覈"}, {"edSignIn3.Text", "覈准"},
    };
    // What the form shows before anything is typed, in this order.
    std::string script, shown;
    for (const Shown& s : defaults) {
        script += std::string("show ") + s.property + "\n";
        shown += std::string(s.property) + "=" + s.traditional + "\n";
    }
    script += "set edNoteID F02\nkey edNoteID Tab\nshow edNote1.Text\n"
              "set edSignInID S0\npick [1]\nkey edSignInID F2\nshow edSignIn1.Text\n"
              "set edNoteID F01\nkey edNoteID Tab\nshow edNote1.Text\n"
              "set edSignInID S01\nkey edSignInID Tab\nshow edSignIn2.Text\n"
              "type ed01 2024/03\nclick chkHTML\nclick btnOk\n";
    for (const char* acp : {"950", "936"}) {
        SCOPED_TRACE(std::string("machine code page ") + acp);
        std::string out = Play(script, acp);
        EXPECT_NE(out.find("notify 272\n" + shown), std::string::npos) << out;
        // A code typed or picked afterwards: its lines converted once, the defaults' own too.
        EXPECT_NE(out.find(shown + "edNote1.Text=機密資料\n"
                                   "lookup CMSMS 01\n"
                                   "lookup rows [[\"S01\",\"三级签核\",\"制表\",\"审核\",\"核准\"],"
                                   "[\"S02\",\"两级签核\",\"经办\",\"主管\",\"\"]]\n"
                                   "edSignIn1.Text=經辦\n"
                                   "edNote1.Text=本表僅供內部使用\n"
                                   "edSignIn2.Text=審覈\n"),
                  std::string::npos)
            << out;
        std::smatch ref;
        ASSERT_TRUE(std::regex_search(out, ref, std::regex("result 1 \"(J[0-9]{8}-[0-9]{6})\""))) << out;
        std::string html = veltest::ShellOutput(
            "env VEL_ACP=" + std::string(acp) + " VEL_REGISTRY=" + Quote(dir_.File("registry.ini")) + " VEL_SERVER_DB=" +
            Quote(dir_.File("local.db")) + " TMPDIR=" + Quote(dir_.Path()) + " " +
            Quote(std::string(VEL_BIN_DIR) + "/velhost") + " report " + ref[1].str() + " --local --format html --wait 2>&1");
        // The printed page reads as the screen does: traditional characters, converted once.
        for (const char* line : {"<p>本表僅供內部使用</p>", "<p>金額單位：元</p>", "<span>製表：", "<span>審覈：", "<span>覈准："})
            EXPECT_NE(html.find(line), std::string::npos) << line << "\n" << html;
        EXPECT_EQ(html.find("本表仅供内部使用"), std::string::npos) << html;
        std::filesystem::remove(dir_.File("local.db"));
    }
}

// What a person types and picks on a Big5 screen: the lookup window shows the server's GB rows
// as they are and the picked lines come back traditional; a wrong date is said in traditional
// characters; a scheme named in traditional characters on one machine opens on the other.
TEST_F(VelhostBig5, InputLookupsDialogsAndSchemesReadTheSameOnABig5AndAGbMachine) {
    const std::string save = "set edSignInID S0\npick [1]\nclick btnSignIn\nshow edSignIn1.Text\n"
                             "type ed01 2024/13\nclick btnOk\nset ed01 2024/03\n"
                             "click btnInsert\ntype edConName 月結\nclick btnOk\nclose\n";
    const std::string open = "select lstCondition 月結\nclick btnOpen\nvalue ed01\n";
    struct Run {
        const char* saveOn;
        const char* openOn;
    } runs[] = {{"950", "936"}, {"936", "950"}};
    for (const Run& r : runs) {
        SCOPED_TRACE(std::string("saved on ") + r.saveOn + ", opened on " + r.openOn);
        std::string saved = Play(save, r.saveOn);
        EXPECT_TRUE(Has(saved, "lookup rows [[\"S01\",\"三级签核\",\"制表\",\"审核\",\"核准\"],"
                               "[\"S02\",\"两级签核\",\"经办\",\"主管\",\"\"]]")) << saved;
        EXPECT_TRUE(Has(saved, "edSignIn1.Text=經辦")) << saved;
        EXPECT_TRUE(Has(saved, "dialog error 日期或時間格式不正確！")) << saved;
        EXPECT_EQ(saved.find("error line"), std::string::npos) << saved;
        std::string reopened = Play(open, r.openOn);
        EXPECT_TRUE(Has(reopened, "ed01=\"202403\"")) << reopened;
        std::filesystem::remove(dir_.File("local.db"));
    }
}

// A GB screen on a Big5 machine: the title bar, which the machine draws, reads traditional;
// every other text stays simplified, drawn in the GB character set.
TEST_F(VelhostBig5, AGbScreenOnABig5MachineReadsGbUnderTheMachinesTitleBar) {
    veltest::WriteClientInstallation(dir_, "127.0.0.1", 211, "[CodePage]\nUICodePage=936\n");
    std::string out = Play("show frmQMLK07.Caption\nshow lbl01.Caption\nshow cboDateType.Text\n"
                           "type ed01 2024/13\nclick btnOk\n");
    EXPECT_NE(out.find("frmQMLK07.Caption=成本差異分析表"), std::string::npos) << out;
    EXPECT_TRUE(Has(out, "lbl01.Caption=选择年月")) << out;
    EXPECT_TRUE(Has(out, "cboDateType.Text=公历 YYYYMMDD")) << out;
    EXPECT_TRUE(Has(out, "dialog error 日期或时间格式不正确！")) << out;
}

// A language file of the Big5 folder is the screen's own text: it is not converted again, on
// the main form's first show nor on a dialog shown a second time.
TEST_F(VelhostBig5, LanguageFileTextReachesTheScreenConvertedOnce) {
    WriteLanguageFile("TfrmQMLK07", "<frmQMLK07><lbl01 Caption=\"選擇年月\"/><sp02 HintWord=\"範圍選擇\"/></frmQMLK07>");
    WriteLanguageFile("TfrmGeneCondition", "<frmGeneCondition><lblCondition Caption=\"方案名稱\"/></frmGeneCondition>");
    std::string out = Play("show lbl01.Caption\nshow sp02.chkUserChoice.Caption\nshow chkNotify.Caption\n"
                           "type ed01 2024/03\n"
                           "click btnInsert\nshow lblCondition.Caption\nclick btnCancel\n"
                           "click btnInsert\nshow lblCondition.Caption\nclick btnCancel\n");
    EXPECT_TRUE(Has(out, "lbl01.Caption=選擇年月")) << out;
    EXPECT_TRUE(Has(out, "sp02.chkUserChoice.Caption=範圍選擇")) << out;
    EXPECT_TRUE(Has(out, "chkNotify.Caption=完成後通知")) << out;
    const std::string dialog = "lblCondition.Caption=方案名稱\n";
    size_t first = out.find(dialog);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(dialog, first + dialog.size()), std::string::npos) << out;
}

TEST_F(VelhostBig5, AMalformedLanguageFileIsReportedAndTheFormOpensUntranslated) {
    WriteLanguageFile("TfrmQMLK07", "<frmQMLK07><lbl01 Caption=\"選擇年月\"</frmQMLK07>");
    std::string out = Play("show lbl01.Caption\ntype ed01 2024/03\nvalue ed01\n");
    EXPECT_TRUE(Has(out, "dialog error " + dir_.File("client/MultiLanguage/CHT/TfrmQMLK07.Lng") +
                             ": Couldn't find end of Start Tag lbl01 line 1"))
        << out;
    EXPECT_TRUE(Has(out, "initialize 0")) << out;
    EXPECT_TRUE(Has(out, "lbl01.Caption=選擇年月")) << out;
    EXPECT_TRUE(Has(out, "ed01=\"202403\"")) << out;
}

// The date type goes to the server as the chosen item in the database's code page (GB), not
// as the bytes the combo box held before the form was converted.
TEST_F(VelhostBig5, TheDateTypeReachesTheServerAsTheChosenItem) {
    if (veltest::ShellOutput("command -v sqlite3").empty()) GTEST_SKIP() << "no sqlite3 to read the job";
    std::string out = Play("type ed01 2024/03\nselect cboDateType #3\nshow cboDateType.Text\nclick btnOk\n");
    EXPECT_TRUE(Has(out, "cboDateType.Text=民國年 YYMMDD")) << out;
    ASSERT_NE(out.find("dialog information 作業已送出"), std::string::npos) << out;
    std::string params = veltest::ShellOutput("sqlite3 " + Quote(dir_.File("local.db")) + " 'select hex(PARAMS) from JOBS'");
    std::string hex;
    for (unsigned char c : std::string("民国年 YYMMDD")) {
        const char* digits = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_NE(params.find(hex), std::string::npos) << params;
}
