# The dice anyone can check: SHA-256, HMAC-SHA256 and the roll encoding, standard library only, so that the
# game and tiravel-server link the same code.
add_library(tiravel_dice_proof STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DiceProof.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sha256.cpp
)
tiravel_layer_include_root(tiravel_dice_proof rules)
tiravel_apply_warnings(tiravel_dice_proof)
