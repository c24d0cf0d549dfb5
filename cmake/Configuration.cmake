# Service settings of the build. They belong to the operator's accounts, so they are configuration,
# not code: pass -DTIRAVEL_BACKEND_TITLE_ID=... (and the others) to cmake to build against other accounts.
# The defaults match the accounts that tiravel-server is configured with when it starts embedded in the game.
set(TIRAVEL_BACKEND_TITLE_ID "7A3F1" CACHE STRING "Title id of the game on the backend (five hex characters)")
set(TIRAVEL_REALTIME_APP_ID "3f2c9a4e-6b1d-4e8a-9c57-0d4b8e21a6f3" CACHE STRING "Application id on the realtime room service")
set(TIRAVEL_CHAT_APP_ID "b81e5d02-94c7-4a3b-8f16-7e2d0c9a45b8" CACHE STRING "Application id on the chat service")
set(TIRAVEL_AD_UNIT_ANDROID_ID "ca-app-pub-0000000000000000/0000000000" CACHE STRING "Advert unit id for Android")
set(TIRAVEL_AD_UNIT_IOS_ID "ca-app-pub-0000000000000000/0000000001" CACHE STRING "Advert unit id for iOS")
# The address of the game's page in the app store, without the package name that ends it (shared links).
set(TIRAVEL_STORE_PAGE_PREFIX "https://play.google.com/store/apps/details?id=" CACHE STRING "Store page address before the package name")
# The hidden rename code that grants coins. Empty (the default) turns the code off: no name grants coins.
set(TIRAVEL_ADD_COINS_CODE "" CACHE STRING "Hidden 14-character name that grants coins; empty disables it")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildConfiguration.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildConfiguration.h @ONLY)
add_library(tiravel_config INTERFACE)
target_include_directories(tiravel_config INTERFACE ${CMAKE_BINARY_DIR}/generated)
