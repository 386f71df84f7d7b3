// The periodic page of the option form as data: its components and settings, and the
// published fields and handlers the page's resource names.
#include "forms/base_opt.h"
#include "platform/ui/resource.h"

namespace vel {

// Binds the names used in kPeriodPageResource to members and handlers of the form: each string is
// the object name or event value written there. Fields come first, then handlers, each wrapped in
// the event type that fits its signature.
void TfrmBaseOpt::DescribePeriodPage(PropBuilder<TfrmBaseOpt>& b) {
    // The period tab starts hidden (TabVisible = False) and is shown by btnPeriodClick.
    b.Field("tsPeriodOption", &TfrmBaseOpt::tsPeriodOption);
    // Run-time spins: the resource gives the hour a maximum of 23 and the minute 59, both start at
    // "0" and both use sePeriodHourExit. PreparePeriodicStart reads them back as 0..23 and 0..59.
    b.Field("sePeriodHour", &TfrmBaseOpt::sePeriodHour); b.Field("sePeriodMin", &TfrmBaseOpt::sePeriodMin);
    // The style and range groups. gbDynamicFields is disabled by FillDynamicFields when no
    // condition can move.
    b.Field("gbCycleStyle", &TfrmBaseOpt::gbCycleStyle); b.Field("gbCycleRang", &TfrmBaseOpt::gbCycleRang);
    b.Field("gbDynamicFields", &TfrmBaseOpt::gbDynamicFields);
    // Four style buttons. rdoEveryday is checked in the resource, which matches the daily field
    // list that InitPeriodPage starts with. The checked button decides slot 0 of ScheduleRule: 0,
    // 1, 2 or 3 in this order.
    b.Field("rdoEveryday", &TfrmBaseOpt::rdoEveryday); b.Field("rdoEveryWeek", &TfrmBaseOpt::rdoEveryWeek);
    b.Field("rdoEveryMonth", &TfrmBaseOpt::rdoEveryMonth); b.Field("rbEveryHour", &TfrmBaseOpt::rbEveryHour);
    // The four detail panels. pnDay, pnWeek and pnMonth share 110,13 and only pnDay starts
    // visible; pnEveryHour sits at 103,70. These are the places ShowCyclePanel is given.
    b.Field("pnDay", &TfrmBaseOpt::pnDay); b.Field("pnWeek", &TfrmBaseOpt::pnWeek);
    b.Field("pnMonth", &TfrmBaseOpt::pnMonth); b.Field("pnEveryHour", &TfrmBaseOpt::pnEveryHour);
    // Interval edits: meDay allows three characters and meWeek two, and both reset to "1" through
    // meDayExit. Their texts go into ScheduleRule slot 1 as typed.
    b.Field("meDay", &TfrmBaseOpt::meDay); b.Field("meWeek", &TfrmBaseOpt::meWeek);
    // Day form of the monthly style: the months between runs and the day of month, the latter
    // clamped to 1..31 by meMonth_DExit.
    b.Field("meMonth_M1", &TfrmBaseOpt::meMonth_M1); b.Field("meMonth_D", &TfrmBaseOpt::meMonth_D);
    // meMonth_M2 is the month interval of the weekday form. cboDayofWeek lists seven weekdays
    // starting with Sunday, and its item index goes into the weekly rule.
    b.Field("meMonth_M2", &TfrmBaseOpt::meMonth_M2); b.Field("cboDayofWeek", &TfrmBaseOpt::cboDayofWeek);
    // Weekday form of the monthly rule: cbo1Month_M2 has five positions, first to fourth and then
    // last at index 4, and cbo2Month_M2 has the same seven weekdays. Both indexes go into the
    // rule.
    b.Field("cbo1Month_M2", &TfrmBaseOpt::cbo1Month_M2); b.Field("cbo2Month_M2", &TfrmBaseOpt::cbo2Month_M2);
    // The two monthly forms. rdomonth_1, the day form, is checked in the resource, and
    // InitPeriodPage replays it unless rdomonth_2 is checked.
    b.Field("rdomonth_1", &TfrmBaseOpt::rdomonth_1); b.Field("rdomonth_2", &TfrmBaseOpt::rdomonth_2);
    // Hourly interval of up to six characters, filtered by edEveryHourKeyPress and reset to "1"
    // when zero.
    b.Field("edEveryHour", &TfrmBaseOpt::edEveryHour);
    // Start and end of the range. Their texts are normalized to yyyymmdd for comparison and for
    // packing.
    b.Field("meStartDate", &TfrmBaseOpt::meStartDate); b.Field("meEndDate", &TfrmBaseOpt::meEndDate);
    // Repeat count of up to three characters. Typing in it checks rbCycleRang_2, and leaving it
    // applies meDayExit.
    b.Field("meCycleRang_2", &TfrmBaseOpt::meCycleRang_2);
    // Date buttons, each tied to its edit through F2Control; the page registers no handler for
    // them.
    b.Field("btnStartDate", &TfrmBaseOpt::btnStartDate); b.Field("btnEndDate", &TfrmBaseOpt::btnEndDate);
    // Range choices; rbCycleRang_1, with no end, is checked in the resource. Their handlers set
    // CycleRangeFields.
    b.Field("rbCycleRang_1", &TfrmBaseOpt::rbCycleRang_1); b.Field("rbCycleRang_2", &TfrmBaseOpt::rbCycleRang_2);
    // lblPeriod11 is the start label (FocusControl = meStartDate), and its caption goes into the
    // end-before-start message. PreparePeriodicStart instead looks it up, and lblPeriod1, by name.
    b.Field("rbCycleRang_3", &TfrmBaseOpt::rbCycleRang_3); b.Field("lblPeriod11", &TfrmBaseOpt::lblPeriod11);
    // Lists the dynamic conditions; its item index is the index into DynamicFields.
    b.Field("cbocondition", &TfrmBaseOpt::cbocondition);
    // pnSp holds the two rows of a range condition and pnEdit the single row. Both occupy 4,40 in
    // the group, pnEdit starts hidden, and cboconditionChange shows one of them per record.
    b.Field("pnSp", &TfrmBaseOpt::pnSp); b.Field("pnEdit", &TfrmBaseOpt::pnEdit);
    // Row ticks: spChangeDate_B and spChangeDate_E for the start and end of a range, and
    // edChangeDate for a single date.
    b.Field("spChangeDate_B", &TfrmBaseOpt::spChangeDate_B); b.Field("spChangeDate_E", &TfrmBaseOpt::spChangeDate_E);
    b.Field("edChangeDate", &TfrmBaseOpt::edChangeDate);
    // Offset spins (ending in 1) run from -99 to 99 and day spins (ending in 2) from -999 to 999.
    // All start at "0" and stay disabled until their row's tick is on.
    b.Field("seDay_B1", &TfrmBaseOpt::seDay_B1); b.Field("seDay_B2", &TfrmBaseOpt::seDay_B2);
    b.Field("seDay_E1", &TfrmBaseOpt::seDay_E1); b.Field("seDay_E2", &TfrmBaseOpt::seDay_E2);
    b.Field("seDay1", &TfrmBaseOpt::seDay1); b.Field("seDay2", &TfrmBaseOpt::seDay2);
    // Unit combos (ending in 1) have two items, week then month, with index 1 the one used for
    // year-months. Mode combos (ending in 2) have three items: plus/minus, first day and last day.
    // Only index 0 enables the day spin.
    b.Field("cboDay_B1", &TfrmBaseOpt::cboDay_B1); b.Field("cboDay_B2", &TfrmBaseOpt::cboDay_B2);
    b.Field("cboDay_E1", &TfrmBaseOpt::cboDay_E1); b.Field("cboDay_E2", &TfrmBaseOpt::cboDay_E2);
    b.Field("cboDay1", &TfrmBaseOpt::cboDay1); b.Field("cboDay2", &TfrmBaseOpt::cboDay2);
    // Bound to the inherited btnPeriod of Panel1.
    b.Method<TNotifyEvent>("btnPeriodClick", &TfrmBaseOpt::btnPeriodClick);
    // Runs the base handler first and then refreshes the run date in periodic mode.
    b.Method<TNotifyEvent>("pgOptionChange", &TfrmBaseOpt::pgOptionChange);
    // The tab's OnShow grows the form to at least 538 by 424.
    b.Method<TNotifyEvent>("tsPeriodOptionShow", &TfrmBaseOpt::tsPeriodOptionShow);
    // Style handlers, one per button; each shows its panel and resets CycleKindFields.
    b.Method<TNotifyEvent>("rdoEverydayClick", &TfrmBaseOpt::rdoEverydayClick);
    b.Method<TNotifyEvent>("rdoEveryWeekClick", &TfrmBaseOpt::rdoEveryWeekClick);
    b.Method<TNotifyEvent>("rdoEveryMonthClick", &TfrmBaseOpt::rdoEveryMonthClick);
    // The monthly sub-form handlers change only the required fields; the panel stays.
    b.Method<TNotifyEvent>("rdomonth_1Click", &TfrmBaseOpt::rdomonth_1Click);
    b.Method<TNotifyEvent>("rdomonth_2Click", &TfrmBaseOpt::rdomonth_2Click);
    // rbEveryHourClick also moves its panel to 103,70.
    b.Method<TNotifyEvent>("rbEveryHourClick", &TfrmBaseOpt::rbEveryHourClick);
    // Range handlers set CycleRangeFields to nothing, to the count or to the end date.
    b.Method<TNotifyEvent>("rbCycleRang_1Click", &TfrmBaseOpt::rbCycleRang_1Click);
    b.Method<TNotifyEvent>("rbCycleRang_2Click", &TfrmBaseOpt::rbCycleRang_2Click);
    b.Method<TNotifyEvent>("rbCycleRang_3Click", &TfrmBaseOpt::rbCycleRang_3Click);
    // Change handlers that select a range on typing; periodLoading_ keeps the form's own rewrites
    // from doing so.
    b.Method<TNotifyEvent>("meCycleRang_2Change", &TfrmBaseOpt::meCycleRang_2Change);
    // meEndDateChange ignores the blank mask text, so clearing the field leaves the range choice
    // alone.
    b.Method<TNotifyEvent>("meEndDateChange", &TfrmBaseOpt::meEndDateChange);
    // Exit check of the end date, which records its result in CheckFailed.
    b.Method<TNotifyEvent>("meEndDateExit", &TfrmBaseOpt::meEndDateExit);
    // Serves five edits through their OnExit: meDay, meWeek, meMonth_M1, meMonth_M2 and
    // meCycleRang_2.
    b.Method<TNotifyEvent>("meDayExit", &TfrmBaseOpt::meDayExit);
    // Used only by meMonth_D.
    b.Method<TNotifyEvent>("meMonth_DExit", &TfrmBaseOpt::meMonth_DExit);
    // Shared by sePeriodHour and sePeriodMin.
    b.Method<TNotifyEvent>("sePeriodHourExit", &TfrmBaseOpt::sePeriodHourExit);
    b.Method<TNotifyEvent>("edEveryHourExit", &TfrmBaseOpt::edEveryHourExit);
    // Key-press handlers take the key by reference, hence TKeyPressEvent rather than TNotifyEvent;
    // setting the key to 0 drops it.
    b.Method<TKeyPressEvent>("edEveryHourKeyPress", &TfrmBaseOpt::edEveryHourKeyPress);
    // Loads the selected condition into its rows.
    b.Method<TNotifyEvent>("cboconditionChange", &TfrmBaseOpt::cboconditionChange);
    // Tick handlers; each passes its row number (0 start, 1 end, 2 single) to DynamicRowTicked.
    b.Method<TNotifyEvent>("spChangeDate_BClick", &TfrmBaseOpt::spChangeDate_BClick);
    b.Method<TNotifyEvent>("spChangeDate_EClick", &TfrmBaseOpt::spChangeDate_EClick);
    b.Method<TNotifyEvent>("edChangeDateClick", &TfrmBaseOpt::edChangeDateClick);
    // Mode combo handlers, which enable or disable the day spin; the unit combos use the plain
    // change handlers instead.
    b.Method<TNotifyEvent>("cboDay2Change", &TfrmBaseOpt::cboDay2Change);
    b.Method<TNotifyEvent>("cboDay_B2Change", &TfrmBaseOpt::cboDay_B2Change);
    b.Method<TNotifyEvent>("cboDay_E2Change", &TfrmBaseOpt::cboDay_E2Change);
    // The single row's handlers, set on seDay1, seDay2, cboDay1 and cboDay2 in the resource.
    b.Method<TNotifyEvent>("seDay1Change", &TfrmBaseOpt::seDay1Change);
    b.Method<TNotifyEvent>("seDay1Enter", &TfrmBaseOpt::seDay1Enter);
    // Handlers of both pnSp rows, set on their spins and combos. seDay_B1Exit is also the exit of
    // seDay1 and seDay2, and CorrectPeriodFields calls it for all six spins.
    b.Method<TNotifyEvent>("seDay_B1Change", &TfrmBaseOpt::seDay_B1Change);
    b.Method<TNotifyEvent>("seDay_B1Enter", &TfrmBaseOpt::seDay_B1Enter);
    b.Method<TNotifyEvent>("seDay_B1Exit", &TfrmBaseOpt::seDay_B1Exit);
}

// The page is the last of pgOption; its tab shows only while the period toggle is down.
static FormResourcePart kPeriodPageResource("TfrmBaseOpt", "period", R"(
inherited frmBaseOpt: TfrmBaseOpt
  inherited Panel1: TPanel
    inherited btnPeriod: TSpeedButton
      OnClick = btnPeriodClick
    end
  end
  inherited pgOption: TExtPageControl
    object tsPeriodOption: TTabSheet
      Caption = '周期性设置'
      TabVisible = False
      OnShow = tsPeriodOptionShow
      object lblPeriod1: TLabel
        Left = 8
        Top = 10
        Caption = '运行时间'
      end
      object sePeriodHour: TVelSpinEdit
        Left = 64
        Top = 6
        Width = 40
        MaxValue = 23
        Text = '0'
        TabOrder = 0
        OnExit = sePeriodHourExit
      end
      object lblPeriod2: TLabel
        Left = 106
        Top = 10
        Caption = '时'
      end
      object sePeriodMin: TVelSpinEdit
        Left = 124
        Top = 6
        Width = 40
        MaxValue = 59
        Text = '0'
        TabOrder = 1
        OnExit = sePeriodHourExit
      end
      object lblPeriod3: TLabel
        Left = 166
        Top = 10
        Caption = '分'
      end
      object gbCycleStyle: TGroupBox
        Left = 8
        Top = 32
        Width = 370
        Height = 96
        Caption = '循环模式'
        TabOrder = 2
        object rdoEveryday: TRadioButton
          Left = 8
          Top = 16
          Width = 90
          Caption = '每天'
          Checked = True
          TabOrder = 0
          OnClick = rdoEverydayClick
        end
        object rdoEveryWeek: TRadioButton
          Left = 8
          Top = 34
          Width = 90
          Caption = '每周'
          TabOrder = 1
          OnClick = rdoEveryWeekClick
        end
        object rdoEveryMonth: TRadioButton
          Left = 8
          Top = 52
          Width = 90
          Caption = '每月'
          TabOrder = 2
          OnClick = rdoEveryMonthClick
        end
        object rbEveryHour: TRadioButton
          Left = 8
          Top = 70
          Width = 90
          Caption = '每小时'
          TabOrder = 3
          OnClick = rbEveryHourClick
        end
        object pnDay: TPanel
          Left = 110
          Top = 13
          Width = 250
          Height = 56
          BevelOuter = bvNone
          TabOrder = 4
          object lblPeriod4: TLabel
            Left = 4
            Top = 6
            Caption = '每'
          end
          object meDay: TMaskEdit
            Left = 24
            Top = 2
            Width = 40
            MaxLength = 3
            Text = '1'
            OnExit = meDayExit
          end
          object lblPeriod5: TLabel
            Left = 68
            Top = 6
            Caption = '天'
          end
        end
        object pnWeek: TPanel
          Left = 110
          Top = 13
          Width = 250
          Height = 56
          BevelOuter = bvNone
          Visible = False
          TabOrder = 5
          object lblPeriod6: TLabel
            Left = 4
            Top = 6
            Caption = ' 重复于每'
          end
          object meWeek: TMaskEdit
            Left = 64
            Top = 2
            Width = 30
            MaxLength = 2
            Text = '1'
            TabOrder = 0
            OnExit = meDayExit
          end
          object lblPeriod7: TLabel
            Left = 98
            Top = 6
            Caption = '周的'
          end
          object cboDayofWeek: TComboBox
            Left = 130
            Top = 2
            Width = 80
            Style = csDropDownList
            Items.Strings = (
              '星期日'
              '星期一'
              '星期二'
              '星期三'
              '星期四'
              '星期五'
              '星期六')
            TabOrder = 1
          end
        end
        object pnMonth: TPanel
          Left = 110
          Top = 13
          Width = 250
          Height = 56
          BevelOuter = bvNone
          Visible = False
          TabOrder = 6
          object rdomonth_1: TRadioButton
            Left = 4
            Top = 4
            Width = 30
            Caption = '每'
            Checked = True
            TabOrder = 0
            OnClick = rdomonth_1Click
          end
          object meMonth_M1: TMaskEdit
            Left = 36
            Top = 2
            Width = 30
            MaxLength = 2
            Text = '1'
            TabOrder = 1
            OnExit = meDayExit
          end
          object lblPeriod8: TLabel
            Left = 70
            Top = 6
            Caption = '个月的'
          end
          object meMonth_D: TMaskEdit
            Left = 116
            Top = 2
            Width = 30
            MaxLength = 2
            Text = '1'
            TabOrder = 2
            OnExit = meMonth_DExit
          end
          object lblPeriod9: TLabel
            Left = 150
            Top = 6
            Caption = '日'
          end
          object rdomonth_2: TRadioButton
            Left = 4
            Top = 30
            Width = 30
            Caption = '每'
            TabOrder = 3
            OnClick = rdomonth_2Click
          end
          object meMonth_M2: TMaskEdit
            Left = 36
            Top = 28
            Width = 30
            MaxLength = 2
            Text = '1'
            TabOrder = 4
            OnExit = meDayExit
          end
          object lblPeriod10: TLabel
            Left = 70
            Top = 32
            Caption = '个月的'
          end
          object cbo1Month_M2: TComboBox
            Left = 116
            Top = 28
            Width = 60
            Style = csDropDownList
            Items.Strings = (
              '第 1 个'
              '第 2 个'
              '第 3 个'
              '第 4 个'
              '最后')
            TabOrder = 5
          end
          object cbo2Month_M2: TComboBox
            Left = 178
            Top = 28
            Width = 68
            Style = csDropDownList
            Items.Strings = (
              '星期日'
              '星期一'
              '星期二'
              '星期三'
              '星期四'
              '星期五'
              '星期六')
            TabOrder = 6
          end
        end
        object pnEveryHour: TPanel
          Left = 103
          Top = 70
          Width = 250
          Height = 22
          BevelOuter = bvNone
          Visible = False
          TabOrder = 7
          object lblPeriod12: TLabel
            Left = 4
            Top = 4
            Caption = '每隔'
          end
          object edEveryHour: TEdit
            Left = 36
            Top = 0
            Width = 50
            MaxLength = 6
            OnExit = edEveryHourExit
            OnKeyPress = edEveryHourKeyPress
          end
          object lblPeriod13: TLabel
            Left = 90
            Top = 4
            Caption = '小时处理一次数据'
          end
        end
      end
      object gbCycleRang: TGroupBox
        Left = 8
        Top = 132
        Width = 370
        Height = 92
        Caption = '循环范围'
        TabOrder = 3
        object lblPeriod11: TLabel
          Left = 8
          Top = 20
          Caption = '开始日期'
          FocusControl = meStartDate
        end
        object meStartDate: TMaskEdit
          Left = 64
          Top = 16
          Width = 85
          Hint = '[F2]日期快手'
          TabOrder = 0
        end
        object btnStartDate: TF2Button
          Hint = '[F2]日期快手'
          GlyphIndex = 9
          AutoAlign = True
          F2Control = meStartDate
          Gap = 2
        end
        object rbCycleRang_1: TRadioButton
          Left = 180
          Top = 14
          Width = 150
          Caption = '没有退出日期'
          Checked = True
          TabOrder = 1
          OnClick = rbCycleRang_1Click
        end
        object rbCycleRang_2: TRadioButton
          Left = 180
          Top = 38
          Width = 56
          Caption = '在反复'
          TabOrder = 2
          OnClick = rbCycleRang_2Click
        end
        object meCycleRang_2: TMaskEdit
          Left = 238
          Top = 36
          Width = 36
          MaxLength = 3
          TabOrder = 3
          OnChange = meCycleRang_2Change
          OnExit = meDayExit
        end
        object lblPeriod14: TLabel
          Left = 278
          Top = 40
          Caption = '次后退出'
        end
        object rbCycleRang_3: TRadioButton
          Left = 180
          Top = 62
          Width = 72
          Caption = '退出日期'
          TabOrder = 4
          OnClick = rbCycleRang_3Click
        end
        object meEndDate: TMaskEdit
          Left = 254
          Top = 60
          Width = 85
          Hint = '[F2]日期快手'
          TabOrder = 5
          OnChange = meEndDateChange
          OnExit = meEndDateExit
        end
        object btnEndDate: TF2Button
          Hint = '[F2]日期快手'
          GlyphIndex = 9
          AutoAlign = True
          F2Control = meEndDate
          Gap = 2
        end
      end
      object gbDynamicFields: TGroupBox
        Left = 8
        Top = 228
        Width = 370
        Height = 100
        Caption = '变动字段'
        TabOrder = 4
        object lblPeriod15: TLabel
          Left = 8
          Top = 20
          Caption = '   条件:'
        end
        object cbocondition: TComboBox
          Left = 64
          Top = 16
          Width = 200
          Style = csDropDownList
          TabOrder = 0
          OnChange = cboconditionChange
        end
        object pnSp: TPanel
          Left = 4
          Top = 40
          Width = 366
          Height = 56
          BevelOuter = bvNone
          TabOrder = 1
          object spChangeDate_B: TCheckBox
            Left = 4
            Top = 4
            Width = 88
            Caption = '变动起始日期'
            TabOrder = 0
            OnClick = spChangeDate_BClick
          end
          object lblPeriod16: TLabel
            Left = 94
            Top = 6
            Caption = '=预定运行日'
          end
          object seDay_B1: TVelSpinEdit
            Left = 168
            Top = 2
            Width = 38
            MinValue = -99
            MaxValue = 99
            Text = '0'
            Enabled = False
            TabOrder = 1
            OnEnter = seDay_B1Enter
            OnChange = seDay_B1Change
            OnExit = seDay_B1Exit
          end
          object cboDay_B1: TComboBox
            Left = 208
            Top = 2
            Width = 36
            Style = csDropDownList
            Items.Strings = (
              '周'
              '月')
            Enabled = False
            TabOrder = 2
            OnEnter = seDay_B1Enter
            OnChange = seDay_B1Change
          end
          object cboDay_B2: TComboBox
            Left = 246
            Top = 2
            Width = 64
            Style = csDropDownList
            Items.Strings = (
              '加/减'
              '第一天'
              '最后一天')
            Enabled = False
            TabOrder = 3
            OnEnter = seDay_B1Enter
            OnChange = cboDay_B2Change
          end
          object seDay_B2: TVelSpinEdit
            Left = 312
            Top = 2
            Width = 40
            MinValue = -999
            MaxValue = 999
            Text = '0'
            Enabled = False
            TabOrder = 4
            OnEnter = seDay_B1Enter
            OnChange = seDay_B1Change
            OnExit = seDay_B1Exit
          end
          object lblPeriod17: TLabel
            Left = 353
            Top = 6
            Caption = '天'
          end
          object spChangeDate_E: TCheckBox
            Left = 4
            Top = 30
            Width = 88
            Caption = '变动截止日期'
            TabOrder = 5
            OnClick = spChangeDate_EClick
          end
          object lblPeriod18: TLabel
            Left = 94
            Top = 32
            Caption = '=预定运行日'
          end
          object seDay_E1: TVelSpinEdit
            Left = 168
            Top = 28
            Width = 38
            MinValue = -99
            MaxValue = 99
            Text = '0'
            Enabled = False
            TabOrder = 6
            OnEnter = seDay_B1Enter
            OnChange = seDay_B1Change
            OnExit = seDay_B1Exit
          end
          object cboDay_E1: TComboBox
            Left = 208
            Top = 28
            Width = 36
            Style = csDropDownList
            Items.Strings = (
              '周'
              '月')
            Enabled = False
            TabOrder = 7
            OnEnter = seDay_B1Enter
            OnChange = seDay_B1Change
          end
          object cboDay_E2: TComboBox
            Left = 246
            Top = 28
            Width = 64
            Style = csDropDownList
            Items.Strings = (
              '加/减'
              '第一天'
              '最后一天')
            Enabled = False
            TabOrder = 8
            OnEnter = seDay_B1Enter
            OnChange = cboDay_E2Change
          end
          object seDay_E2: TVelSpinEdit
            Left = 312
            Top = 28
            Width = 40
            MinValue = -999
            MaxValue = 999
            Text = '0'
            Enabled = False
            TabOrder = 9
            OnEnter = seDay_B1Enter
            OnChange = seDay_B1Change
            OnExit = seDay_B1Exit
          end
          object lblPeriod19: TLabel
            Left = 353
            Top = 32
            Caption = '天'
          end
        end
        object pnEdit: TPanel
          Left = 4
          Top = 40
          Width = 366
          Height = 56
          BevelOuter = bvNone
          Visible = False
          TabOrder = 2
          object edChangeDate: TCheckBox
            Left = 4
            Top = 4
            Width = 88
            Caption = '变动日期'
            TabOrder = 0
            OnClick = edChangeDateClick
          end
          object lblPeriod20: TLabel
            Left = 94
            Top = 6
            Caption = '=预定运行日'
          end
          object seDay1: TVelSpinEdit
            Left = 168
            Top = 2
            Width = 38
            MinValue = -99
            MaxValue = 99
            Text = '0'
            Enabled = False
            TabOrder = 1
            OnEnter = seDay1Enter
            OnChange = seDay1Change
            OnExit = seDay_B1Exit
          end
          object cboDay1: TComboBox
            Left = 208
            Top = 2
            Width = 36
            Style = csDropDownList
            Items.Strings = (
              '周'
              '月')
            Enabled = False
            TabOrder = 2
            OnEnter = seDay1Enter
            OnChange = seDay1Change
          end
          object cboDay2: TComboBox
            Left = 246
            Top = 2
            Width = 64
            Style = csDropDownList
            Items.Strings = (
              '加/减'
              '第一天'
              '最后一天')
            Enabled = False
            TabOrder = 3
            OnEnter = seDay1Enter
            OnChange = cboDay2Change
          end
          object seDay2: TVelSpinEdit
            Left = 312
            Top = 2
            Width = 40
            MinValue = -999
            MaxValue = 999
            Text = '0'
            Enabled = False
            TabOrder = 4
            OnEnter = seDay1Enter
            OnChange = seDay1Change
            OnExit = seDay_B1Exit
          end
          object lblPeriod21: TLabel
            Left = 353
            Top = 6
            Caption = '天'
          end
        end
      end
    end
  end
end
)");

}  // namespace vel
