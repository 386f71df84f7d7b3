// A form on a Big5 screen: every text it was authored with in GB reaches the screen in
// Big5, converted once, whether or not a language file also labels it.
#include <gtest/gtest.h>

#include "controls/select_panel.h"
#include "forms/programs/frm_qmlk07.h"
#include "platform/text/codepage.h"
#include "platform/ui/combo.h"
#include "platform/ui/menus.h"
#include "tests/support/temp_dir.h"

using namespace vel;

namespace {

std::string Big5(const char* utf8) { return Utf8ToCodePage(utf8, kCodePageBig5); }

class Big5Screen : public ::testing::Test {
protected:
    Big5Screen() {
        dir_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=" + dir_.File("client") + "\n");
        dir_.Write("client/VantrelC.ini", "[CodePage]\nUICodePage=950\nDBCodePage=936\n");
    }
    ~Big5Screen() override {
        if (form_) FreeComponent(form_);
    }
    TfrmQMLK07* Form() {
        form_ = CreateForm<TfrmQMLK07>(nullptr);
        return form_;
    }
    // "sp02.chkUserChoice": a component of the form, then one it owns.
    TComponent& Find(const std::string& path) {
        TComponent* c = form_;
        size_t start = 0;
        while (c && start <= path.size()) {
            size_t dot = path.find('.', start);
            std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            c = c->FindComponent(part);
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        if (!c) throw Exception("no component " + path);
        return *c;
    }
    void WriteLanguageFile(const std::string& package, const std::string& body) {
        dir_.Write("client/MultiLanguage/CHT/" + package + ".Lng", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body);
    }

    veltest::TempDir dir_;
    veltest::ScopedEnv registry_{"VEL_REGISTRY", dir_.File("registry.ini")};
    TfrmQMLK07* form_ = nullptr;
};

struct ShownText {
    const char* component;
    const char* property;
    const char* traditional;  // what a Big5 screen shows, in UTF-8
};

}  // namespace

TEST_F(Big5Screen, EveryAuthoredTextIsShownInBig5) {
    TfrmQMLK07* form = Form();
    ASSERT_EQ(form->VelConverter->ScreenMode(), 2);
    // Rows and column captions already in the lists when the form is converted.
    auto& sp02 = dynamic_cast<TSelectPanel&>(Find("sp02"));
    sp02.SetColumnCaptions({CN("品号"), CN("品名")});
    sp02.AddRow({CN("国家"), CN("统计局")});
    form->lstCondition->AddColumn(CN("方案名称"));
    form->lstCondition->AddItem(CN("月结"))->subItems.Add(CN("创建时间"));
    form->ConvertTexts();

    const ShownText table[] = {
        {"sp02", "Caption", "選擇品號"},
        {"sp02", "HintWord", "區間選擇"},
        {"sp02.chkUserChoice", "Caption", "區間選擇"},
        {"sp02", "ChildHints.Text", "用戶自定輸入方式\r\n[F2]品號信息查詢\r\n品號信息查詢\r\n[F2]品號信息查詢\r\n品號信息查詢\r\n"
                                    "多選-己選擇的信息\r\n多選-信息開窗\r\n多選-刪除一筆信息\r\n多選-刪除己選信息\r\n"},
        {"sp02.edBegin", "Hint", "[F2]品號信息查詢"},
        {"sp02.btnClearList", "Hint", "多選-刪除己選信息"},
        {"sp02", "BeginWords.Text", "起\r\n起\r\n"},
        {"sp02", "FinalWords.Text", "止\r\n止\r\n"},
        {"sp02.lblBegin", "Caption", "起"},
        {"sp02", "ColumnCaptions.Text", "品號\r\n品名\r\n"},
        {"sp03", "Caption", "選擇倉庫"},
        {"sp03.edFinal", "Hint", "[F2]倉庫信息查詢"},
        {"cboDateType", "Text", "公曆 YYYYMMDD"},
        {"cboDateType", "Items.Text", "公曆 YYYYMMDD\r\n公曆 MMDDYYYY\r\n公曆 DDMMYYYY\r\n民國年 YYMMDD\r\n民國年 YYYMMDD\r\n"},
        {"cboDateType", "Style", "csOwnerDrawFixed"},
        {"lblDateType", "Caption", "日期類型"},
        {"grpGenTime", "Caption", "生成時間"},
        {"rdoQueue", "Hint", "排入工作隊列等候運行"},
        {"chkNotify", "Caption", "完成後通知"},
        {"miOKExit", "Caption", "處理後直接退出作業(&C)"},
    };
    for (const ShownText& row : table) {
        std::string shown = GetPropText(Find(row.component), row.property);
        EXPECT_EQ(CodePageToUtf8(shown, kCodePageBig5), row.traditional) << row.component << "." << row.property;
        if (std::string(row.property) != "Style") {
            EXPECT_EQ(shown, Big5(row.traditional)) << row.component << "." << row.property;
        }
    }
    // What no published property shows: list rows and list-view columns, and owner-drawn menus.
    TListItem* row = sp02.ListBox->Item(0);
    EXPECT_EQ(row->caption, Big5("國家"));
    EXPECT_EQ(row->subItems[0], Big5("統計局"));
    EXPECT_EQ(form->lstCondition->Columns()[0].caption, Big5("方案名稱"));
    EXPECT_EQ(form->lstCondition->Item(0)->caption, Big5("月結"));
    EXPECT_EQ(form->lstCondition->Item(0)->subItems[0], Big5("創建時間"));
    EXPECT_TRUE(dynamic_cast<TPopupMenu&>(Find("pmOKExit")).OwnerDraw());
}

// The language file already holds the screen's text: the first show, which also converts the
// authored texts, and every later show put it there unchanged.
TEST_F(Big5Screen, LanguageFileTextIsConvertedOnceOnEveryShow) {
    WriteLanguageFile("TfrmQMLK07", "<frmQMLK07 Hint=\"報表提示\"><lblDateType Caption=\"選擇年月\"/>"
                                    "<cboDateType Items_0=\"西曆 年月日\"/><sp02 HintWord=\"範圍選擇\"/></frmQMLK07>");
    TfrmQMLK07* form = Form();
    for (int show = 1; show <= 2; ++show) {
        form->Show();
        EXPECT_EQ(form->lblDateType->Caption(), Big5("選擇年月")) << "show " << show;
        EXPECT_EQ(form->Hint(), Big5("報表提示")) << "show " << show;
        EXPECT_EQ(form->cboDateType->Text(), Big5("西曆 年月日")) << "show " << show;
        EXPECT_EQ(GetPropText(Find("sp02.chkUserChoice"), "Caption"), Big5("範圍選擇")) << "show " << show;
        // Texts the file leaves alone are the authored ones, converted.
        EXPECT_EQ(form->chkNotify->Caption(), Big5("完成後通知")) << "show " << show;
        form->Hide();
    }
}

TEST_F(Big5Screen, AMalformedLanguageFileIsReportedAndTheFormShowsUntranslated) {
    ScriptedPresenter presenter;
    SetPresenter(&presenter);
    WriteLanguageFile("TfrmQMLK07", "<frmQMLK07><lblDateType Caption=\"選擇年月\"</frmQMLK07>");
    TfrmQMLK07* form = Form();
    for (int show = 1; show <= 2; ++show) {
        form->Show();
        EXPECT_TRUE(form->Visible());
        form->Hide();
    }
    SetPresenter(nullptr);
    EXPECT_EQ(form->lblDateType->Caption(), Big5("日期類型"));
    std::vector<std::string> faults;
    for (const auto& shown : presenter.shown)
        if (shown.request.text.find(".Lng") != std::string::npos) faults.push_back(shown.request.text);
    // Once, with the file and the parser's reason.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("CHT/TfrmQMLK07.Lng: "), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("Couldn't find end of Start Tag"), std::string::npos) << faults[0];
    EXPECT_EQ(presenter.shown[0].request.type, TMsgDlgType::mtError);
}

// A GB screen on a Big5 machine: only the caption, which the machine draws, becomes Big5;
// the rest stays GB, drawn by the controls themselves in the GB character set.
TEST_F(Big5Screen, GbScreenOnABig5MachineConvertsOnlyTheCaption) {
    dir_.Write("client/VantrelC.ini", "[CodePage]\nUICodePage=936\nDBCodePage=936\n");
    TfrmQMLK07* form = Form();
    CodePageSettings gbOnBig5;
    gbOnBig5.systemCodePage = "950";
    gbOnBig5.screenMode = 4;
    form->VelConverter->ApplySettings(gbOnBig5);
    form->SetCaption(CN("成本差异分析表"));
    form->ConvertTexts();
    EXPECT_EQ(form->Caption(), Big5("成本差異分析表"));
    EXPECT_EQ(form->cboDateType->Items()[0], CN("公历 YYYYMMDD"));
    EXPECT_EQ(form->cboDateType->Style(), TComboBoxStyle::csOwnerDrawFixed);
    EXPECT_EQ(GetPropText(Find("sp02"), "HintWord"), CN("区间选择"));
    EXPECT_EQ(form->chkNotify->Caption(), CN("完成后通知"));
    EXPECT_EQ(form->chkNotify->Font().charset, 134);
    EXPECT_TRUE(dynamic_cast<TPopupMenu&>(Find("pmOKExit")).OwnerDraw());
}
