/*
 * Builds the product's link names in the current language, and from them the two link file names
 * made in the Start-menu folder.
 */
#include "install/link_names.h"

#include "app/localized_strings.h"
#include "app/message_keys.h"
#include "app/product.h"

LinkNames ProductLinkNames()
{
    return {GetProductName(false), FormatLocalizedMessage(MSG_UNINSTALL_PRODUCT, {GetProductName(true)})};
}

std::vector<std::wstring> StartMenuLinkFiles()
{
    const LinkNames names = ProductLinkNames();
    return {names.program + L".lnk", names.uninstaller + L".lnk"};
}
