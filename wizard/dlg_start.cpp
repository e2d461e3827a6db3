/*
 * The first page: a language list with a flag beside each native name, and a text that says what
 * the run will do given the previous installation. OnInitDialog fills the extended combo box from
 * `languages`, with an image list sized for the window's DPI, selects the current language and
 * widens the drop-down to its widest entry. A selection calls ChangeLanguage with the language
 * kept in the item's lParam. RefreshTexts builds the message and the status line from the previous
 * installation's state; the wizard frame also runs it through its language hook.
 */
#include "wizard/dlg_start.h"

#include <algorithm>

#include "app/install_app.h"
#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/previous_installation.h"
#include "app/product.h"
#include "app/startup_language.h"
#include "support/display_scale.h"
#include "support/language.h"
#include "support/text_width.h"
#include "wizard/language_list_text.h"

namespace {

// Room beside an entry's text for its flag and the list's edges, at 100 %.
constexpr int drop_down_margin = 30;
// A flag's size at 100 %; the icons have an image drawn for each scale up to 250 %.
constexpr int flag_width = 16;
constexpr int flag_height = 12;

} // namespace

// The page creates the image list, so it destroys it here.
CDlgStart::~CDlgStart()
{
    if (m_imageList)
        ImageList_Destroy(m_imageList);
}

BOOL CDlgStart::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    const HWND combo = m_comboLanguage.m_hWnd;
    // The flags grow with the text beside them: one list image is one flag at the page's scale.
    const int dpi = tal::window_dpi(m_hWnd);
    const int width = tal::scale_to_dpi(flag_width, dpi), height = tal::scale_to_dpi(flag_height, dpi);
    m_imageList = ImageList_Create(width, height, ILC_COLOR24, 8, 1);
    ::SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imageList));
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    int selected = -1;
    int position = 0;
    for (const int language : languages) {
        std::wstring name = tal::native_language_name(language);
        // Loaded at the list's exact image size, so the icon's image drawn for that size is used
        // rather than a stretched one.
        const HICON flag = static_cast<HICON>(::LoadImageW(
            instance, MAKEINTRESOURCEW(tal::language_table_row(language).flag_icon), IMAGE_ICON, width, height, 0));
        // The list keeps its own copy of the icon, so the loaded one is destroyed at once.
        const int image = ImageList_AddIcon(m_imageList, flag);
        if (flag)
            ::DestroyIcon(flag);
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        item.iItem = position;
        // The text only has to live until the insert returns.
        item.pszText = name.data();
        item.iImage = image;
        item.iSelectedImage = image;
        // The language goes with the item, so a selection maps back to it whatever the list's
        // order.
        item.lParam = language;
        ::SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Where no entry matches the current language, selected stays -1 and the list opens with
        // no selection.
        if (language == tal::get_language())
            selected = position;
        ++position;
    }
    // The drop-down is as wide as its widest entry, measured in the page's font.
    const HWND inner = reinterpret_cast<HWND>(::SendMessageW(combo, CBEM_GETCOMBOCONTROL, 0, 0));
    const tal::window_dc dc(inner, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    int widest = 0;
    const int margin = tal::scale_to_dpi(drop_down_margin, dpi);
    for (int i = 0; i < position; ++i)
        widest = std::max(widest, dc.text_width(LanguageListEntryText(combo, i)) + margin);
    ::SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest), 0);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    AnswerSelectedTextAsWindowText(combo);
    return TRUE;
}

void CDlgStart::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_LANGUAGE, m_comboLanguage);
}

BOOL CDlgStart::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_LANGUAGE && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT position = ::SendMessageW(m_comboLanguage.m_hWnd, CB_GETCURSEL, 0, 0);
        // With no selection, nothing changes, but the command still counts as handled.
        if (position != CB_ERR) {
            COMBOBOXEXITEMW item{};
            item.mask = CBEIF_LPARAM;
            item.iItem = position;
            ::SendMessageW(m_comboLanguage.m_hWnd, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            ChangeLanguage(static_cast<int>(item.lParam));
        }
        return TRUE;
    }
    return CWizardPage::OnCommand(wParam, lParam);
}

void CDlgStart::RefreshTexts()
{
    std::wstring title;
    // The title is filled with the installed version's name, used in the update and newer-version
    // texts.
    const int state = GetInstallApp().GetPreviousState(&title);
    const std::wstring product = GetProductName(false);
    const std::wstring next = LoadLocalizedString(MSG_NEXT);
    const std::wstring cancel = LoadLocalizedString(MSG_CANCEL);
    std::wstring information, status;
    switch (state) {
    case PREVIOUS_SAME_VERSION:
        information = FormatLocalizedMessage(MSG_ALREADY_INSTALLED, {product}) + L"\r\n"
                      + LoadLocalizedString(MSG_CONFIRM_REINSTALLATION);
        status = FormatLocalizedMessage(MSG_CONTINUE_OR_EXIT, {next, cancel});
        break;
    case PREVIOUS_OLDER_VERSION:
        information = FormatLocalizedMessage(MSG_UPDATE_FROM_TO, {title, product});
        status = FormatLocalizedMessage(MSG_CLICK_TO_CONTINUE, {next});
        break;
    // Only Exit is offered here; the wizard frame disables Next for this state.
    case PREVIOUS_NEWER_VERSION:
        information = FormatLocalizedMessage(MSG_INSTALLATION_OF, {product}) + L"\r\n"
                      + FormatLocalizedMessage(MSG_NEWER_INSTALLED, {title});
        status = FormatLocalizedMessage(MSG_CLICK_TO_EXIT, {cancel});
        break;
    // No previous installation, and any other state, read as a plain installation.
    default:
        information = FormatLocalizedMessage(MSG_INSTALLATION_OF, {product});
        status = FormatLocalizedMessage(MSG_CLICK_TO_CONTINUE, {next});
        break;
    }
    SetDlgItemText(IDC_TEXT, information);
    SetDlgItemText(IDC_STATUS, status);
    SetMessage(IDC_VERSION, MSG_VERSION, {product});
    SetMessage(IDC_LANGUAGE_LABEL, MSG_SELECT_LANGUAGE);
}

void CDlgStart::Stretch(int dx, int dy)
{
    StretchControls(dx, dy, {IDC_LANGUAGE, IDC_VERSION, IDC_TEXT, IDC_STATUS}, {}, {IDC_TEXT}, {IDC_STATUS});
}
