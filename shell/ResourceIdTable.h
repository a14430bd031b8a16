/*
 * Holds the resource ids as wide-string pointers in nested unnamed structs, so that
 * R.LAYOUT.XML_MAINWND yields "LAYOUT:XML_MAINWND". In every entry the text before the colon
 * repeats the group's member name and the text after it repeats the constant's name, case
 * included, so member and literal must be changed together. A misspelt member stops compilation,
 * whereas a misspelt literal still compiles. The literals have static storage, so the pointers
 * stay valid for the whole run and nobody frees them.
 */
#pragma once
// The ids (type, colon, name) of the program's UI resources, one constant per resource,
// grouped by resource type. Code names layouts, menus and global resources through these.

#include <cstddef>

// The default member initialisers fill every instance completely. The pointers themselves are not
// const, so it is the const on R that keeps an entry from being redirected at run time. Compare
// ids by their text and not by pointer: an equal literal in another source file may have another
// address. A new constant must also turn up in All, in the same position, for the order promised
// there to hold.
struct ResourceIdTable {
  // UIDEF and UIDEFGLOBAL are separate types; an id carries its type as the prefix, so entries of
  // one group cannot stand in for those of the other.
  struct {
    const wchar_t* XML_INIT = L"UIDEF:XML_INIT";
  } UIDEF;
  // XML_ and PAGE_ are part of the resource name, not of its type: all entries here share the
  // prefix "LAYOUT:". Layouts of the type LAYOUTGLOBAL have their own group below.
  struct {
    const wchar_t* XML_MAINWND = L"LAYOUT:XML_MAINWND";
    const wchar_t* PAGE_HOME = L"LAYOUT:PAGE_HOME";
    const wchar_t* PAGE_IMGCONVERT = L"LAYOUT:PAGE_IMGCONVERT";
    const wchar_t* PAGE_IMG_LIST = L"LAYOUT:PAGE_IMG_LIST";
    const wchar_t* XML_MODALDLG = L"LAYOUT:XML_MODALDLG";
    const wchar_t* XML_DLG_ERRORFILE = L"LAYOUT:XML_DLG_ERRORFILE";
    // SDlgAnalyProgress passes this same text to its base class as a literal of its own, so
    // renaming the resource means changing both places; the compiler will not notice when only one
    // is changed.
    const wchar_t* XML_DLG_ANALYPROGRESS = L"LAYOUT:XML_DLG_ANALYPROGRESS";
    const wchar_t* XML_TOLLTIP_IMAGE = L"LAYOUT:XML_TOLLTIP_IMAGE";
    const wchar_t* XML_NEW_TIP = L"LAYOUT:XML_NEW_TIP";
    const wchar_t* XML_SUCCESS = L"LAYOUT:XML_SUCCESS";
    const wchar_t* XML_CMNSET = L"LAYOUT:XML_CMNSET";
  } LAYOUT;
  // The name menu_empty occurs again in LAYOUTGLOBAL. The two ids differ only in their prefix,
  // "SMENUEX:menu_empty" against "LAYOUTGLOBAL:menu_empty", so the group has to be chosen with
  // care.
  struct {
    const wchar_t* menu = L"SMENUEX:menu";
    const wchar_t* menu_empty = L"SMENUEX:menu_empty";
  } SMENUEX;
  // Unlike most groups this one has a lower-case name, and the prefix in the literals is
  // lower-case to match.
  struct {
    const wchar_t* string = L"values:string";
    const wchar_t* color = L"values:color";
    const wchar_t* skin = L"values:skin";
    const wchar_t* style = L"values:style";
  } values;
  struct {
    const wchar_t* SKIN_GIF_LOADING = L"GIF:SKIN_GIF_LOADING";
  } GIF;
  // A type of its own beside PNG: R.pngTooltip.tt_bg gives "pngTooltip:tt_bg", and there is no
  // tt_bg in the PNG group.
  struct {
    const wchar_t* bg_tooltip = L"pngTooltip:bg_tooltip";
    const wchar_t* tt_bg = L"pngTooltip:tt_bg";
  } pngTooltip;
  // Names are unique only within a group, since each group is a separate struct. Case counts too:
  // Drop_bkg starts with a capital, unlike its neighbours.
  struct {
    const wchar_t* btn_add_file = L"PNG:btn_add_file";
    const wchar_t* btn_add_dir = L"PNG:btn_add_dir";
    const wchar_t* btn_add_clearAll = L"PNG:btn_add_clearAll";
    const wchar_t* Drop_bkg = L"PNG:Drop_bkg";
    const wchar_t* conver_bkg_top = L"PNG:conver_bkg_top";
    const wchar_t* conver_bkg_bottom = L"PNG:conver_bkg_bottom";
    // The three _radius names stand for separate resources from progress_full and progress_empty
    // further down. Only the _radius set has a fail entry, so a bar that must show failure cannot
    // take all its images from the plain pair.
    const wchar_t* progress_empty_radius = L"PNG:progress_empty_radius";
    const wchar_t* progress_full_radius = L"PNG:progress_full_radius";
    const wchar_t* progress_fail_radius = L"PNG:progress_fail_radius";
    const wchar_t* list_header_skin = L"PNG:list_header_skin";
    const wchar_t* list_item_bkg = L"PNG:list_item_bkg";
    const wchar_t* list_item_success_tip = L"PNG:list_item_success_tip";
    const wchar_t* list_item_fail_tip = L"PNG:list_item_fail_tip";
    const wchar_t* btn_start_convert = L"PNG:btn_start_convert";
    const wchar_t* btn_stop_item = L"PNG:btn_stop_item";
    const wchar_t* btn_renew_item = L"PNG:btn_renew_item";
    const wchar_t* btn_open_file_dir = L"PNG:btn_open_file_dir";
    const wchar_t* btn_clear_item = L"PNG:btn_clear_item";
    const wchar_t* cbx_s_bkg = L"PNG:cbx_s_bkg";
    const wchar_t* btn_dropdown = L"PNG:btn_dropdown";
    const wchar_t* cbx_s_list_item = L"PNG:cbx_s_list_item";
    const wchar_t* btn_search_edit_bkg1 = L"PNG:btn_search_edit_bkg1";
    const wchar_t* btn_search_edit_bkg2 = L"PNG:btn_search_edit_bkg2";
    const wchar_t* cbx_s_empty_bkg = L"PNG:cbx_s_empty_bkg";
    const wchar_t* sbar_null_bkg = L"PNG:sbar_null_bkg";
    const wchar_t* btn_chx_s_delete = L"PNG:btn_chx_s_delete";
    const wchar_t* cbx_s_root_bkg = L"PNG:cbx_s_root_bkg";
    const wchar_t* btn_slider_circle = L"PNG:btn_slider_circle";
    const wchar_t* progress_full = L"PNG:progress_full";
    const wchar_t* progress_empty = L"PNG:progress_empty";
    const wchar_t* edit_bkg = L"PNG:edit_bkg";
    const wchar_t* editbtn_up = L"PNG:editbtn_up";
    const wchar_t* editbtn_down = L"PNG:editbtn_down";
    const wchar_t* ic_image_tip = L"PNG:ic_image_tip";
    // The cbx_dir names do not mirror the cbx_s ones exactly: the list item is
    // cbx_dir_list_item_bkg here but cbx_s_list_item above, without the ending. Swapping the
    // middle part of a name therefore does not always give a valid constant.
    const wchar_t* cbx_dir_bkg = L"PNG:cbx_dir_bkg";
    const wchar_t* cbx_dir_list_bkg = L"PNG:cbx_dir_list_bkg";
    const wchar_t* cbx_dir_list_item_bkg = L"PNG:cbx_dir_list_item_bkg";
    const wchar_t* btn_open_dir = L"PNG:btn_open_dir";
    const wchar_t* btn_normal_ok = L"PNG:btn_normal_ok";
    const wchar_t* btn_normal_cancel = L"PNG:btn_normal_cancel";
    const wchar_t* dlg_analze_bkg = L"PNG:dlg_analze_bkg";
    const wchar_t* dlg_normol_close = L"PNG:dlg_normol_close";
    const wchar_t* dlg_error_file_bkg = L"PNG:dlg_error_file_bkg";
    const wchar_t* sbar_error = L"PNG:sbar_error";
    const wchar_t* checkbox_cmn = L"PNG:checkbox_cmn";
    const wchar_t* dlg_cmn_set_bkg = L"PNG:dlg_cmn_set_bkg";
    const wchar_t* dlg_new_tip_bkg = L"PNG:dlg_new_tip_bkg";
    const wchar_t* dlg_success_bkg = L"PNG:dlg_success_bkg";
  } PNG;
  struct {
    const wchar_t* ICON_LOGO = L"ICON:ICON_LOGO";
  } ICON;
  // The same member name en appears in LANGGLOBAL, where it yields "LANGGLOBAL:en" instead of
  // "lang:en".
  struct {
    const wchar_t* en = L"lang:en";
  } lang;
  struct {
    const wchar_t* SYS_XML_SKIN = L"XML:SYS_XML_SKIN";
    const wchar_t* SYS_XML_EDITMENU = L"XML:SYS_XML_EDITMENU";
    const wchar_t* SYS_XML_MSGBOX = L"XML:SYS_XML_MSGBOX";
  } XML;
  // The names repeat global_ although the type already says GLOBAL, so the full id is for example
  // "UIDEFGLOBAL:global_skin". Neither part may be dropped.
  struct {
    const wchar_t* global_skin = L"UIDEFGLOBAL:global_skin";
    const wchar_t* global_style = L"UIDEFGLOBAL:global_style";
    const wchar_t* global_theme_style = L"UIDEFGLOBAL:global_theme_style";
    const wchar_t* global_color = L"UIDEFGLOBAL:global_color";
  } UIDEFGLOBAL;
  struct {
    const wchar_t* en = L"LANGGLOBAL:en";
  } LANGGLOBAL;
  // A suffix makes a separate id and replaces nothing: XML_WKEDLG and XML_WKEDLG_v3 are both
  // present, as are part_main_bottom and part_main_bottom_ovs. Code has to name the variant it
  // wants.
  struct {
    const wchar_t* XML_WKEDLG = L"LAYOUTGLOBAL:XML_WKEDLG";
    const wchar_t* XML_WKEDLG_v3 = L"LAYOUTGLOBAL:XML_WKEDLG_v3";
    const wchar_t* XML_ABOUTUS = L"LAYOUTGLOBAL:XML_ABOUTUS";
    const wchar_t* XML_TIP = L"LAYOUTGLOBAL:XML_TIP";
    const wchar_t* dlg_mask = L"LAYOUTGLOBAL:dlg_mask";
    const wchar_t* dlg_toast = L"LAYOUTGLOBAL:dlg_toast";
    const wchar_t* dlg_tooltip = L"LAYOUTGLOBAL:dlg_tooltip";
    const wchar_t* part_main_caption = L"LAYOUTGLOBAL:part_main_caption";
    const wchar_t* part_main_bottom = L"LAYOUTGLOBAL:part_main_bottom";
    const wchar_t* part_main_bottom_ovs = L"LAYOUTGLOBAL:part_main_bottom_ovs";
    const wchar_t* menu_empty = L"LAYOUTGLOBAL:menu_empty";
    const wchar_t* XML_DLG_TKPT_INVITE_COMMENT = L"LAYOUTGLOBAL:XML_DLG_TKPT_INVITE_COMMENT";
    const wchar_t* XML_DLG_ERROR_RESULT = L"LAYOUTGLOBAL:XML_DLG_ERROR_RESULT";
    const wchar_t* XML_DLG_ADV = L"LAYOUTGLOBAL:XML_DLG_ADV";
  } LAYOUTGLOBAL;
  // Upper-case and lower-case names are mixed here, and C++ tells them apart. Related images often
  // carry a suffix such as _black, _v2 or _v3, but not every image has every variant, so look for
  // the constant before relying on a pattern.
  struct {
    const wchar_t* COLOR_WHITE = L"PNGGLOBAL:COLOR_WHITE";
    const wchar_t* COLOR_GRAY = L"PNGGLOBAL:COLOR_GRAY";
    const wchar_t* COLOR_GRAY_LIGHT = L"PNGGLOBAL:COLOR_GRAY_LIGHT";
    const wchar_t* BG_MENU = L"PNGGLOBAL:BG_MENU";
    const wchar_t* bg_menu_round = L"PNGGLOBAL:bg_menu_round";
    const wchar_t* bg_menu_item_round = L"PNGGLOBAL:bg_menu_item_round";
    const wchar_t* BG_CHECKBOX = L"PNGGLOBAL:BG_CHECKBOX";
    const wchar_t* BG_RADIO = L"PNGGLOBAL:BG_RADIO";
    const wchar_t* BG_RADIO_FOCUS = L"PNGGLOBAL:BG_RADIO_FOCUS";
    const wchar_t* BTN_COMBOBOX_PNG = L"PNGGLOBAL:BTN_COMBOBOX_PNG";
    const wchar_t* BG_CBB_LISTITEM = L"PNGGLOBAL:BG_CBB_LISTITEM";
    const wchar_t* SCROLL_BAR = L"PNGGLOBAL:SCROLL_BAR";
    const wchar_t* sb_no_bkgnd = L"PNGGLOBAL:sb_no_bkgnd";
    const wchar_t* BG_PROGRESS_EMPTY = L"PNGGLOBAL:BG_PROGRESS_EMPTY";
    const wchar_t* BG_PROGRESS_POS = L"PNGGLOBAL:BG_PROGRESS_POS";
    const wchar_t* BG_SLIDERBAR = L"PNGGLOBAL:BG_SLIDERBAR";
    const wchar_t* BG_POS_SLIDERBAR = L"PNGGLOBAL:BG_POS_SLIDERBAR";
    const wchar_t* BTN_SLIDERBAR = L"PNGGLOBAL:BTN_SLIDERBAR";
    const wchar_t* BTN_NORMAL = L"PNGGLOBAL:BTN_NORMAL";
    const wchar_t* BTN_STRONG = L"PNGGLOBAL:BTN_STRONG";
    const wchar_t* BTN_DEGREE = L"PNGGLOBAL:BTN_DEGREE";
    const wchar_t* BG_DEGREE_EMPTY = L"PNGGLOBAL:BG_DEGREE_EMPTY";
    const wchar_t* BG_DEGREE_SELECT = L"PNGGLOBAL:BG_DEGREE_SELECT";
    const wchar_t* BG_DEGREE_POS = L"PNGGLOBAL:BG_DEGREE_POS";
    const wchar_t* BG_SHADOWROUND = L"PNGGLOBAL:BG_SHADOWROUND";
    const wchar_t* BG_SHADOWBORDER = L"PNGGLOBAL:BG_SHADOWBORDER";
    const wchar_t* BG_BORDER_GRAY = L"PNGGLOBAL:BG_BORDER_GRAY";
    const wchar_t* BG_LINE_BOTTOM = L"PNGGLOBAL:BG_LINE_BOTTOM";
    const wchar_t* BG_LINE_BOTTOM_GRAY_LIGHT = L"PNGGLOBAL:BG_LINE_BOTTOM_GRAY_LIGHT";
    const wchar_t* loading_dotted_v3 = L"PNGGLOBAL:loading_dotted_v3";
    const wchar_t* loading_dotted = L"PNGGLOBAL:loading_dotted";
    const wchar_t* loading_dotted_black = L"PNGGLOBAL:loading_dotted_black";
    // These five match the upper-case window buttons below in subject but not in spelling:
    // btn_max_black goes with BTN_MAXIMIZE and btn_min_black with BTN_MINIMIZE. The name of one
    // set cannot be derived from the other by changing case and adding _black.
    const wchar_t* btn_main_close_black = L"PNGGLOBAL:btn_main_close_black";
    const wchar_t* btn_max_black = L"PNGGLOBAL:btn_max_black";
    const wchar_t* btn_min_black = L"PNGGLOBAL:btn_min_black";
    const wchar_t* btn_restore_black = L"PNGGLOBAL:btn_restore_black";
    const wchar_t* btn_menu_black = L"PNGGLOBAL:btn_menu_black";
    // Each of the five buttons from here to BTN_MENU_v3 comes as a plain entry followed by its _v3
    // entry; keep the pairs together when adding one.
    const wchar_t* BTN_MAIN_CLOSE = L"PNGGLOBAL:BTN_MAIN_CLOSE";
    const wchar_t* BTN_MAIN_CLOSE_v3 = L"PNGGLOBAL:BTN_MAIN_CLOSE_v3";
    const wchar_t* BTN_MAXIMIZE = L"PNGGLOBAL:BTN_MAXIMIZE";
    const wchar_t* BTN_MAXIMIZE_v3 = L"PNGGLOBAL:BTN_MAXIMIZE_v3";
    const wchar_t* BTN_MINIMIZE = L"PNGGLOBAL:BTN_MINIMIZE";
    const wchar_t* BTN_MINIMIZE_v3 = L"PNGGLOBAL:BTN_MINIMIZE_v3";
    const wchar_t* BTN_RESTORE = L"PNGGLOBAL:BTN_RESTORE";
    const wchar_t* BTN_RESTORE_v3 = L"PNGGLOBAL:BTN_RESTORE_v3";
    const wchar_t* BTN_MENU = L"PNGGLOBAL:BTN_MENU";
    const wchar_t* BTN_MENU_v3 = L"PNGGLOBAL:BTN_MENU_v3";
    // The web, customer and update buttons have a black and a plain entry but no _v3 one.
    const wchar_t* btn_web_black = L"PNGGLOBAL:btn_web_black";
    const wchar_t* btn_customer_black = L"PNGGLOBAL:btn_customer_black";
    const wchar_t* btn_update_black = L"PNGGLOBAL:btn_update_black";
    const wchar_t* BTN_WEB = L"PNGGLOBAL:BTN_WEB";
    const wchar_t* BTN_CUSTOMER = L"PNGGLOBAL:BTN_CUSTOMER";
    const wchar_t* BTN_UPDATE = L"PNGGLOBAL:BTN_UPDATE";
    const wchar_t* BTN_DLG_CLOSE = L"PNGGLOBAL:BTN_DLG_CLOSE";
    const wchar_t* ICON_SUCCESS = L"PNGGLOBAL:ICON_SUCCESS";
    const wchar_t* ICON_FAIL = L"PNGGLOBAL:ICON_FAIL";
    // In the black variants the version follows without an underscore: btn_normal_blackv2, not
    // btn_normal_black_v2.
    const wchar_t* btn_normal_v2 = L"PNGGLOBAL:btn_normal_v2";
    const wchar_t* btn_strong_v2 = L"PNGGLOBAL:btn_strong_v2";
    const wchar_t* btn_normal_blackv2 = L"PNGGLOBAL:btn_normal_blackv2";
    const wchar_t* btn_strong_blackv2 = L"PNGGLOBAL:btn_strong_blackv2";
    // Distinct from btn_main_close_black above, and the only close button here with a white
    // counterpart.
    const wchar_t* btn_close_black = L"PNGGLOBAL:btn_close_black";
    const wchar_t* btn_close_white = L"PNGGLOBAL:btn_close_white";
    const wchar_t* BTN_REFRESH = L"PNGGLOBAL:BTN_REFRESH";
    const wchar_t* bkg_load_fail = L"PNGGLOBAL:bkg_load_fail";
    const wchar_t* bkg_load_fail_black = L"PNGGLOBAL:bkg_load_fail_black";
    const wchar_t* btn_loadclose = L"PNGGLOBAL:btn_loadclose";
    const wchar_t* btn_loadclose_black = L"PNGGLOBAL:btn_loadclose_black";
    const wchar_t* star1 = L"PNGGLOBAL:star1";
    const wchar_t* star2 = L"PNGGLOBAL:star2";
    const wchar_t* bg_tkpt_invite_comment = L"PNGGLOBAL:bg_tkpt_invite_comment";
    const wchar_t* btn_tkpt_close = L"PNGGLOBAL:btn_tkpt_close";
  } PNGGLOBAL;
  // All names in this group begin with SYS_, which keeps them apart from similar ones in
  // PNGGLOBAL: SYS_BTN_MINIMIZE is "PNGSYSTEM:SYS_BTN_MINIMIZE", while BTN_MINIMIZE belongs to the
  // other type. The SYS_XML_ entries are not here but in the XML group.
  struct {
    const wchar_t* SYS_BORDER = L"PNGSYSTEM:SYS_BORDER";
    const wchar_t* SYS_CHECKBOX = L"PNGSYSTEM:SYS_CHECKBOX";
    const wchar_t* SYS_RADIO = L"PNGSYSTEM:SYS_RADIO";
    const wchar_t* SYS_FOCUS_CHECKBOX = L"PNGSYSTEM:SYS_FOCUS_CHECKBOX";
    const wchar_t* SYS_FOCUS_RADIO = L"PNGSYSTEM:SYS_FOCUS_RADIO";
    const wchar_t* SYS_DROPBTN = L"PNGSYSTEM:SYS_DROPBTN";
    const wchar_t* SYS_SCROLLBAR = L"PNGSYSTEM:SYS_SCROLLBAR";
    const wchar_t* SYS_TREE_CHECKBOX = L"PNGSYSTEM:SYS_TREE_CHECKBOX";
    const wchar_t* SYS_TREE_TOGGLE = L"PNGSYSTEM:SYS_TREE_TOGGLE";
    const wchar_t* SYS_TREE_LINES = L"PNGSYSTEM:SYS_TREE_LINES";
    const wchar_t* SYS_HEADER = L"PNGSYSTEM:SYS_HEADER";
    const wchar_t* SYS_SPLIT_VERT = L"PNGSYSTEM:SYS_SPLIT_VERT";
    const wchar_t* SYS_SPLIT_HORZ = L"PNGSYSTEM:SYS_SPLIT_HORZ";
    // The progress images come in two pairs of background and bar, one without a direction in its
    // name and one marked VERT; take both images of a bar from the same pair.
    const wchar_t* SYS_PROG_BKGND = L"PNGSYSTEM:SYS_PROG_BKGND";
    const wchar_t* SYS_PROG_BAR = L"PNGSYSTEM:SYS_PROG_BAR";
    const wchar_t* SYS_VERT_PROG_BKGND = L"PNGSYSTEM:SYS_VERT_PROG_BKGND";
    const wchar_t* SYS_VERT_PROG_BAR = L"PNGSYSTEM:SYS_VERT_PROG_BAR";
    const wchar_t* SYS_SLIDER_THUMB = L"PNGSYSTEM:SYS_SLIDER_THUMB";
    const wchar_t* SYS_TAB_PAGE = L"PNGSYSTEM:SYS_TAB_PAGE";
    const wchar_t* SYS_BTN_MINIMIZE = L"PNGSYSTEM:SYS_BTN_MINIMIZE";
    const wchar_t* SYS_BTN_RESTORE = L"PNGSYSTEM:SYS_BTN_RESTORE";
    const wchar_t* SYS_BTN_CLOSE = L"PNGSYSTEM:SYS_BTN_CLOSE";
    const wchar_t* SYS_BTN_MAXIMIZE = L"PNGSYSTEM:SYS_BTN_MAXIMIZE";
    const wchar_t* SYS_MENU_CHECK = L"PNGSYSTEM:SYS_MENU_CHECK";
    const wchar_t* SYS_MENU_ARROW = L"PNGSYSTEM:SYS_MENU_ARROW";
    const wchar_t* SYS_MENU_SEP = L"PNGSYSTEM:SYS_MENU_SEP";
    const wchar_t* SYS_MENU_BORDER = L"PNGSYSTEM:SYS_MENU_BORDER";
    const wchar_t* SYS_MENU_SKIN = L"PNGSYSTEM:SYS_MENU_SKIN";
    const wchar_t* SYS_ICONS = L"PNGSYSTEM:SYS_ICONS";
    const wchar_t* SYS_WND_BKGND = L"PNGSYSTEM:SYS_WND_BKGND";
    const wchar_t* SYS_BTN_PREV = L"PNGSYSTEM:SYS_BTN_PREV";
    const wchar_t* SYS_BTN_NEXT = L"PNGSYSTEM:SYS_BTN_NEXT";
    const wchar_t* SYS_SPIN_DOWN = L"PNGSYSTEM:SYS_SPIN_DOWN";
    const wchar_t* SYS_SPIN_UP = L"PNGSYSTEM:SYS_SPIN_UP";
  } PNGSYSTEM;

  // Every constant in table order.
  static const wchar_t* const* All(size_t* count);
};

// The process-wide table.
extern const ResourceIdTable R;
