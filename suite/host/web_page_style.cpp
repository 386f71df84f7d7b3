/*
 * Supplies the host web page's whole stylesheet as one constant string. The rules cover the
 * sign-in box, the top bar, the stage where a form and its controls are laid out, and overlay
 * layers for messages, lookups, a calendar and a context menu. Every control carries the class c,
 * and further classes pick its kind (lbl, grp, pnl, spin, tabs, sheet, lv). State classes such as
 * focus, down, on, sel, off and checked change how a control or row looks.
 */
#include "suite/host/web_page.h"

namespace velhost {

// Frames are drawn inside the box (inset shadows) so that no border moves a child away from
// the position its bounds give.
const char* WebPageStyle() {
    // The raw string literal has static storage, so a caller may keep the returned pointer without
    // freeing it. Each .c control is placed absolutely, with border-box sizing and no margin, so
    // its left, top, width and height are its outer edge. The focus outline's -1px offset keeps
    // that outline on the control's own edge. Stacking runs from the modal form and title at 2, to
    // the menu at 10, overlay layers at 20 and the message layer at 21. A message therefore covers
    // an open lookup or calendar. A layer stays hidden until its display changes, and its flex
    // rules then centre the box.
    return R"VELCSS(
body{margin:0;font:13px sans-serif;background:#ddd}
#bar{background:#335;color:#fff;padding:4px 8px;display:flex;gap:12px;align-items:center}
#bar .grow{flex:1}
#signin{margin:60px auto;width:260px;background:#fff;padding:16px;border:1px solid #999}
#signin label{display:block;margin-top:8px}
#signin input{width:100%;box-sizing:border-box}
#err{color:#a00;min-height:1em}
#stage{position:relative;margin:12px}
#opened{margin:8px 12px 0}
#stage.modal>.title,#stage.modal>.form{position:absolute;z-index:2}
#stage.modal>.form{box-shadow:0 0 0 1px #666,4px 4px 12px rgba(0,0,0,.45)}
.backdrop{filter:brightness(.85)}
.form{position:relative;background:#d4d0c8;box-shadow:0 0 0 1px #666;overflow:hidden}
.title{background:#0a246a;color:#fff;padding:2px 4px;font-weight:bold;box-sizing:border-box}
.c{position:absolute;box-sizing:border-box;margin:0;padding:0;overflow:hidden;font:inherit;color:inherit}
.c.focus:not(.pnl):not(.grp):not(.sheet){outline:2px solid #36f;outline-offset:-1px}
.lbl{white-space:pre;background:transparent;line-height:1.2;overflow:visible}
.grp{background:transparent}
.grp>.frame{position:absolute;left:0;right:0;top:7px;bottom:0;box-shadow:inset 0 0 0 1px #888;pointer-events:none}
.grp>.legend{position:absolute;left:8px;top:0;padding:0 2px;background:#d4d0c8;white-space:pre;line-height:1}
.pnl{box-shadow:inset 0 0 0 1px #aaa}
.split{cursor:col-resize}
input.c,textarea.c{border:1px solid #7a7a7a;background:#fff;padding:0 2px}
input.c:disabled,textarea.c:disabled{background:#eee;color:#888}
button.c{border:1px solid #777;background:#e6e3dc;display:flex;align-items:center;justify-content:center;gap:2px;white-space:pre;padding:0 2px}
button.c.flat{border-color:transparent;background:transparent}
button.c.down{background:#c8c4bb;box-shadow:inset 1px 1px 2px #777}
button.c:disabled{color:#999}
button.c img{image-rendering:pixelated;flex:none}
button.c .drop{font-size:9px;margin-left:1px}
label.c{display:flex;align-items:center;gap:3px;white-space:pre}
label.c input{margin:0}
.spin input{position:absolute;left:0;top:0;bottom:0;box-sizing:border-box;border:1px solid #7a7a7a;padding:0 2px;font:inherit}
.spin .up,.spin .dn{position:absolute;right:0;width:14px;height:50%;padding:0;border:1px solid #999;background:#e6e3dc;font-size:7px;line-height:1}
.spin .up{top:0}.spin .dn{bottom:0}
select.c{border:1px solid #7a7a7a;background:#fff}
.tabs{position:absolute;left:0;top:0;right:0;display:flex;align-items:flex-end}
.tabs button{font:inherit;border:1px solid #888;border-bottom:none;background:#ccc;height:20px;padding:0 6px}
.tabs button.on{background:#d4d0c8;font-weight:bold;height:22px}
.sheet{box-shadow:inset 0 0 0 1px #999;background:#d4d0c8}
.lv{background:#fff;box-shadow:inset 0 0 0 1px #7a7a7a;overflow:auto}
.lv table{border-collapse:collapse;min-width:100%}
.lv td,.lv th{border:1px solid #ddd;padding:1px 4px;white-space:pre;text-align:left}
.lv th{background:#e6e3dc;font-weight:normal}
.lv tr.sel{background:#36f;color:#fff}
canvas.c{outline:none}
.layer{position:fixed;inset:0;z-index:20;background:rgba(0,0,0,.3);display:none;align-items:center;justify-content:center}
.layer .box{background:#fff;min-width:280px;max-width:640px;border:1px solid #333}
.layer .btns{padding:8px;display:flex;gap:6px;justify-content:flex-end}
#modal{z-index:21}
#modal .text{padding:12px;white-space:pre-wrap}
#modal .kind{float:left;margin:12px 0 0 12px;font-weight:bold;width:22px;height:22px;border-radius:11px;text-align:center;line-height:22px;color:#fff;background:#36f}
#modal.error .kind{background:#c00}#modal.warning .kind{background:#c80}#modal.confirmation .kind{background:#090}
#lookup .scroll{max-height:320px;overflow:auto;margin:0 8px}
#lookup table{border-collapse:collapse;width:100%}
#lookup td,#lookup th{border:1px solid #ccc;padding:2px 6px;white-space:pre;text-align:left}
#lookup tr.sel{background:#36f;color:#fff}
#lookup tr[hidden]{display:none}
#lfilter{margin:8px;width:calc(100% - 16px);box-sizing:border-box}
#calendar table{border-collapse:collapse;margin:8px}
#calendar td,#calendar th{text-align:center;padding:1px}
#calendar td button{width:32px;height:26px}
#calendar td button.start{font-weight:bold;outline:1px solid #36f}
#calendar .nav{display:flex;align-items:center;gap:8px;padding:8px 8px 0}
#calendar .nav span{flex:1;text-align:center;font-weight:bold}
#menu{position:absolute;display:none;background:#fff;border:1px solid #555;box-shadow:2px 2px 4px rgba(0,0,0,.3);z-index:10;padding:2px 0}
#menu div{padding:3px 18px;white-space:pre;cursor:default}
#menu div:hover{background:#36f;color:#fff}
#menu div.off{color:#999}
#menu div.checked::before{content:"\2713";position:absolute;left:5px}
#menu div.sub{padding-left:30px}
#log{margin:12px;font:12px monospace;white-space:pre-wrap;color:#444}
)VELCSS";
}

}  // namespace velhost
