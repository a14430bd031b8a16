/*
 * Gives the program's code and its layouts one shared set of control names. Start-up passes
 * ControlNameTable and kControlNameCount to InitXmlNamedID before it adds the main resources and
 * creates the main window, so the ids are known by then. Page code passes a ctrl_name constant to
 * FindChildByName2, as the home page does for its buttons and drop area. A new name needs a record
 * at its sorted place, a constant at the same place and a count raised by one.
 */
#pragma once
// The control names of the layouts with their ids, installed as the toolkit's named ids.
// The records are sorted by name in code-unit order (capitals before "_", "_" before small
// letters) so that the toolkit can search them by halves. The ids keep their gaps: code finds
// controls by name. "btn_batch_start " is written with its trailing blank.

#include "soui/SNamedValue.h"

// Serves as the array bound and as the length start-up passes to the toolkit. With 107
// initialisers under a bound of 106 the table does not compile; with 105 it does, and an empty
// record then stands after the greatest name, where it breaks the order a search by halves relies
// on.
inline constexpr int kControlNameCount = 106;
// A const object at namespace scope has internal linkage unless declared extern, so the defining
// source has to see this declaration for other sources to link to the table.
extern const SOUI::SNamedID ControlNameTable[kControlNameCount];

// The names as constants, one per record (the pointers of the table's second half).
namespace ctrl_name {
// Each constant is an inline variable, so all sources share one pointer. Names still have to be
// compared as text, since an equal literal elsewhere may have another address. "_" is 0x5F and "b"
// is 0x62, which puts this name first.
inline constexpr const wchar_t* _name_start = L"_name_start";
inline constexpr const wchar_t* bg_mask = L"bg_mask";
// "D" (0x44) sorts before "a" (0x61), so this name precedes btn_add_dir; a sort that ignores case
// would put it after btn_customer.
inline constexpr const wchar_t* btn_Drop_add_file = L"btn_Drop_add_file";
inline constexpr const wchar_t* btn_add_dir = L"btn_add_dir";
inline constexpr const wchar_t* btn_add_file = L"btn_add_file";
// The constant and its text differ here: the identifier has 15 characters, the string 16. Code
// that types the name without the blank asks for a different name, so use the constant.
inline constexpr const wchar_t* btn_batch_start = L"btn_batch_start ";
inline constexpr const wchar_t* btn_cancel = L"btn_cancel";
inline constexpr const wchar_t* btn_clear_file = L"btn_clear_file";
inline constexpr const wchar_t* btn_close = L"btn_close";
inline constexpr const wchar_t* btn_customer = L"btn_customer";
inline constexpr const wchar_t* btn_fail_cutomer = L"btn_fail_cutomer";
inline constexpr const wchar_t* btn_flush = L"btn_flush";
inline constexpr const wchar_t* btn_item_catalog = L"btn_item_catalog";
inline constexpr const wchar_t* btn_item_delete = L"btn_item_delete";
inline constexpr const wchar_t* btn_item_task_process = L"btn_item_task_process";
inline constexpr const wchar_t* btn_max = L"btn_max";
inline constexpr const wchar_t* btn_menu = L"btn_menu";
inline constexpr const wchar_t* btn_min = L"btn_min";
inline constexpr const wchar_t* btn_no = L"btn_no";
// The lookup goes by these exact letters, so a new spelling has to change in the layouts and the
// table together with this constant.
inline constexpr const wchar_t* btn_oepn_dir = L"btn_oepn_dir";
inline constexpr const wchar_t* btn_ok = L"btn_ok";
inline constexpr const wchar_t* btn_outset_close = L"btn_outset_close";
inline constexpr const wchar_t* btn_quality_down = L"btn_quality_down";
inline constexpr const wchar_t* btn_quality_up = L"btn_quality_up";
inline constexpr const wchar_t* btn_resolution_down = L"btn_resolution_down";
inline constexpr const wchar_t* btn_resolution_up = L"btn_resolution_up";
inline constexpr const wchar_t* btn_restore = L"btn_restore";
inline constexpr const wchar_t* btn_service = L"btn_service";
inline constexpr const wchar_t* btn_update = L"btn_update";
inline constexpr const wchar_t* btn_web = L"btn_web";
inline constexpr const wchar_t* caption_text = L"caption_text";
inline constexpr const wchar_t* caption_wke = L"caption_wke";
inline constexpr const wchar_t* cbx_s_Dpi = L"cbx_s_Dpi";
inline constexpr const wchar_t* cbx_s_format = L"cbx_s_format";
inline constexpr const wchar_t* cbx_s_outdir = L"cbx_s_outdir";
inline constexpr const wchar_t* cbx_s_thread = L"cbx_s_thread";
inline constexpr const wchar_t* check_create_dir = L"check_create_dir";
inline constexpr const wchar_t* company = L"company";
inline constexpr const wchar_t* customer = L"customer";
inline constexpr const wchar_t* dir_part = L"dir_part";
inline constexpr const wchar_t* edit_item_name = L"edit_item_name";
inline constexpr const wchar_t* edit_item_size = L"edit_item_size";
inline constexpr const wchar_t* edit_item_time = L"edit_item_time";
// A name that begins another one sorts first: edit_quality, then edit_quality_fox.
inline constexpr const wchar_t* edit_quality = L"edit_quality";
inline constexpr const wchar_t* edit_quality_fox = L"edit_quality_fox";
inline constexpr const wchar_t* edit_resolution = L"edit_resolution";
inline constexpr const wchar_t* edit_resolution_fox = L"edit_resolution_fox";
inline constexpr const wchar_t* edit_txt = L"edit_txt";
inline constexpr const wchar_t* error_col_0 = L"error_col_0";
inline constexpr const wchar_t* error_list_view = L"error_list_view";
inline constexpr const wchar_t* gif_loading = L"gif_loading";
// "L" (0x4C) is below "_" (0x5F), so imgLogo stands before img_header.
inline constexpr const wchar_t* imgLogo = L"imgLogo";
inline constexpr const wchar_t* img_header = L"img_header";
inline constexpr const wchar_t* img_tip = L"img_tip";
inline constexpr const wchar_t* label_list_item = L"label_list_item";
inline constexpr const wchar_t* list_convert_view = L"list_convert_view";
inline constexpr const wchar_t* list_item_pgrs = L"list_item_pgrs";
inline constexpr const wchar_t* list_item_result_text = L"list_item_result_text";
inline constexpr const wchar_t* list_item_tip = L"list_item_tip";
inline constexpr const wchar_t* lv_filter = L"lv_filter";
inline constexpr const wchar_t* part_bottom = L"part_bottom";
inline constexpr const wchar_t* part_caption = L"part_caption";
inline constexpr const wchar_t* part_home = L"part_home";
inline constexpr const wchar_t* part_image_convert = L"part_image_convert";
inline constexpr const wchar_t* pgrs_convert_all = L"pgrs_convert_all";
inline constexpr const wchar_t* pgrs_convert_all_num = L"pgrs_convert_all_num";
inline constexpr const wchar_t* progress_analy = L"progress_analy";
inline constexpr const wchar_t* quality_part = L"quality_part";
inline constexpr const wchar_t* resolution_part = L"resolution_part";
inline constexpr const wchar_t* root = L"root";
// Digits sort as characters, not as numbers: a row_10 would belong between row_1 and row_2.
inline constexpr const wchar_t* row_0 = L"row_0";
inline constexpr const wchar_t* row_1 = L"row_1";
inline constexpr const wchar_t* row_2 = L"row_2";
inline constexpr const wchar_t* row_3 = L"row_3";
inline constexpr const wchar_t* row_4 = L"row_4";
inline constexpr const wchar_t* sbar_quality = L"sbar_quality";
inline constexpr const wchar_t* sbar_resolution = L"sbar_resolution";
inline constexpr const wchar_t* search_clear = L"search_clear";
inline constexpr const wchar_t* tab_home = L"tab_home";
inline constexpr const wchar_t* text_describe = L"text_describe";
inline constexpr const wchar_t* text_file_num = L"text_file_num";
inline constexpr const wchar_t* text_header = L"text_header";
inline constexpr const wchar_t* text_list_item = L"text_list_item";
inline constexpr const wchar_t* text_message = L"text_message";
inline constexpr const wchar_t* text_title = L"text_title";
inline constexpr const wchar_t* tip_Dpi = L"tip_Dpi";
inline constexpr const wchar_t* tip_quality = L"tip_quality";
inline constexpr const wchar_t* tip_resolution = L"tip_resolution";
inline constexpr const wchar_t* title_name = L"title_name";
// "_" (0x5F) is below "t" (0x74), so this name precedes those that start with "txt_".
inline constexpr const wchar_t* tx_convert_all_file = L"tx_convert_all_file";
inline constexpr const wchar_t* txt_analyprogress = L"txt_analyprogress";
inline constexpr const wchar_t* txt_failnum = L"txt_failnum";
inline constexpr const wchar_t* txt_filename = L"txt_filename";
inline constexpr const wchar_t* txt_tip = L"txt_tip";
inline constexpr const wchar_t* txt_tip1 = L"txt_tip1";
inline constexpr const wchar_t* ui_ad = L"ui_ad";
inline constexpr const wchar_t* version = L"version";
inline constexpr const wchar_t* website = L"website";
inline constexpr const wchar_t* window_bottom = L"window_bottom";
inline constexpr const wchar_t* wke_test = L"wke_test";
inline constexpr const wchar_t* wnd_bkgnd = L"wnd_bkgnd";
inline constexpr const wchar_t* wnd_content = L"wnd_content";
inline constexpr const wchar_t* wnd_error = L"wnd_error";
inline constexpr const wchar_t* wnd_loading = L"wnd_loading";
inline constexpr const wchar_t* wnd_root = L"wnd_root";
// The greatest name, and so the last record: index 105 counted from 0.
inline constexpr const wchar_t* wnd_tip = L"wnd_tip";
}  // namespace ctrl_name
