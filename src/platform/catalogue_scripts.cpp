// The draw scripts that paint the game's 24 pictures, and the order in which start-up builds
// them. Every picture is drawn on a cleared screen (the POW block's last stage excepted) and
// captured from the screen's top-left corner (the spare-life icon from rows 5 to 15).
#include "platform/catalogue_scripts.hpp"

#include "platform/recolour.hpp"

namespace qolt {

namespace {

// --- Fireball -------------------------------------------------------------------------------
// One set of strokes after four starting points; frames 2 to 4 turn everything after the
// starting moves, with the screen's aspect correction, so the quarter turns are not exact.

constexpr std::string_view fireball_1 =
    "BM3,1C4BD2BRRUR3DLR2D2R4H2EGFDLD2LDLDLUL2ULULU2RC42DF2R2URLHULC15DLURD2RLU2LUC42G";
constexpr std::string_view fireball_2 =
    "BM3,6C4BD2BRTA90RUR3DLR2D2R4H2EGFDLD2LDLDLUL2ULULU2RC42DF2R2URLHULC15DLURD2RLU2LUC42G";
constexpr std::string_view fireball_3 =
    "BM11,5C4BD2BRTA180RUR3DLR2D2R4H2EGFDLD2LDLDLUL2ULULU2RC42DF2R2URLHULC15DLURD2RLU2LUC42G";
constexpr std::string_view fireball_4 =
    "BM8,1C4BD2BRTA270RUR3DLR2D2R4H2EGFDLD2LDLDLUL2ULULU2RC42DF2R2URLHULC15DLURD2RLU2LUC42G";

// --- Enemy ----------------------------------------------------------------------------------
// Two scripts per pose: the first outlines the head and body in yellow, draws the eye and part
// of the shell, and ends with one foot; the second paints the green shell pattern, fills the
// body yellow inside it and ends with the other foot. The facing-right poses swap every left and right move (and the diagonals), so
// their pictures are exact mirrors; the poses on the back run the same strokes under a half turn.

constexpr std::string_view enemy_a_body =
    "BM4,5C14G4RDR2URC15RC14RU3LULDC15DLR2DL2RC0UDLC15LC14DR4DC2D4ULC14LURL2R2URC2D3R3DR4URDC42DL2R3LU";
constexpr std::string_view enemy_a_shell =
    "BU2C14RU4LUDLDLRDRDU2L3C2DRDRDULULU2LULURC14URD2U2RDRC2DLDLD2LDLDLUC14LDU3RU2DRDRLDLRBD2BR2P14,2BL4BD2C42L3DLR3";
constexpr std::string_view enemy_b_body =
    "BM15,5C14F4LDL2ULC15LC14LU3RURDC15DRL2DR2LC0UDRC15RC14DL4DC2D4URC14RULR2L2ULC2D3L3DL4ULDC42DR2L3RUBU2C14";
constexpr std::string_view enemy_b_shell =
    "LU4RUDRDRLDLDU2R3C2DLDLDURURU2RURULC14ULD2U2LDLC2DRDRD2RDRDRUC14RDU3LU2DLDLRDRLBD2BL2P14,2BR4BD2C42R3DRL3";
constexpr std::string_view enemy_c_body =
    "BM4,4C14G4RDR2URC15RC14RU3LULDC15DLR2DL2RC0UDLC15LC14DR4DC2D4ULC14LURL2R2URC2D3R3DR4URDC42   DL3R4";
constexpr std::string_view enemy_c_shell =
    "L2UBU2C14RU4LUDLDLRDRDU2L3C2DRDRDULULU2LULURC14URD2U2RDRC2DLDLD2LDLDLUC14LDU3RU2DRDRLDLRBD2BR2P14,2BL4BD2C42L4DLR2";
constexpr std::string_view enemy_d_body =
    "BM15,4C14F4LDL2ULC15LC14LU3RURDC15DRL2DR2LC0UDRC15RC14DL4DC2D4URC14RULR2L2ULC2D3L3DL4ULDC42   DR3";
constexpr std::string_view enemy_d_shell =
    "L4R2UBU2C14LU4RUDRDRLDLDU2R3C2DLDLDURURU2RURULC14ULD2U2LDLC2DRDRD2RDRDRUC14RDU3LU2DLDLRDRLBD2BL2P14,2BR4BD2C42R4DRL2";
constexpr std::string_view enemy_flipped_a_body =
    "TA180BM15,15C14G4RDR2URC15RC14RU3LULDC15DLR2DL2RC0UDLC15LC14DR4DC2D4ULC14LURL2R2URC2D3R3DR4URDC42DL2R3LU";
constexpr std::string_view enemy_flipped_b_body =
    "TA180BM5,15C14F4LDL2ULC15LC14LU3RURDC15DRL2DR2LC0UDRC15RC14DL4DC2D4URC14RULR2L2ULC2D3L3DL4ULDC42DR2L3RUBU2C14";
// The poses on the back are finished by enemy_a_shell and enemy_b_shell, under the turn that
// their first script leaves in force.

// --- Pipes ----------------------------------------------------------------------------------
// Four rows of green body and a rim four pixels wide and ten tall. pipe_right runs its rim
// strokes to x = -1, off the screen, which makes its captured rim the mirror of pipe_left's.

constexpr std::string_view pipe_left =
    "BM0,3C10R30BU3BRR4DL4DC48R4DL4DC2R4DL4DC120R4DL4DC192R4DL4BLBU6C48L30DC2R30DC120L30DC192R30";
constexpr std::string_view pipe_right =
    "BM34,3C10L30BU3BLL4DR4DC48L4DR4DC2L4DR4DC120L4DR4DC192L4DR4BRBU6C48R30DC2L30DC120R30DC192L30";

// --- POW block ------------------------------------------------------------------------------
// Grey edges and the word POW in colour 255, which the world update pulses. Each hit lowers the
// top edge a row and shortens the letters; pow_2 is painted over pow_1's picture.

constexpr std::string_view pow_0 =
    "BM0,0C24BRR14DRC23L16BD2C255D5U5R2D2L2U2R2BR3R2BDBRD3BLBDL2BUBLU3BRBUR2BR3D4BRBDRBUBRU3D3BRBDRBUBRU4D5BD2C22L16RDC21R14";
constexpr std::string_view pow_1 =
    "BM0,1C24BRR14DRC23L16BD2C255D4U4R2D2L2U2R2BR3R2BDBRD2BLBDL2BUBLU2BRBUR2BR3D3BRBDRBUBRU2D2BRBDRBUBRU3D3BD3C22L16RDC21R14";
constexpr std::string_view pow_2 =
    "BM0,2C24BRR14DRC23L16BD2C255D3U3R2DL2UR2BR3R2BDBRDBLBDL2BUBLUBRBUR2BR3D2BRBDRBUBRU1D1BRBDRBUBRU2D2BD3C22L16RDC21R14";

// --- Players --------------------------------------------------------------------------------
// A plumber in a cap, shirt, overalls and shoes: player I in red, player II (below) the same
// figure in green. Each script goes on from where the one before left the pen and with its
// colour. Facing right is facing left mirrored about x = 10.5 (every left and right move
// swapped), but for a few colours that belong to the pictures: standing facing left, the cap's
// shade is magenta (colour 5); in the stride, hair and moustache are black 16 facing left and
// 17 facing right, and the shirt fold under the near arm is magenta facing right.

// Player I facing left, standing with feet together.
constexpr std::string_view p1_left_head =
    "BM8,5C40RBM-2,1LGBM-2,1R0"                                 // cap highlight
    "C4BRR6BHL3BM+2,-1R6BHL3BF2R2"                              // cap
    "C5BRRBDL5"                                                 // cap shade
    "C14BHR"                                                    // cap badge
    "C65BG2DBDL6FBU2R2BHRBF3R2BDL4BFR3"                         // face
    "C15BM-3,-4U"                                               // eye white
    "C17BLD"                                                    // pupil
    "BD4R0"                                                     // jaw
    "C42BE3UBM-7,2R0"                                           // nostril and ear
    "C43BM+8,-2D"                                               // ear light
    "C17BM-3,1L3BDR"                                            // moustache
    "BE4R5BDL3BDR2BG2R0"                                        // hair
    "C112BDR0"                                                  // neck shade
    "C6BU2RBM+2,-1R0BEUC4";                                     // hair lights
constexpr std::string_view p1_left_shirt =
    "BM-4,6L5BGD3BM+1,-2R0BER3"                                 // shirt
    "C40BL6D2"                                                  // shirt highlights
    "C112BM+8,-3D2BFU3BFD4"                                     // shirt shade
    "C65BM-10,-1LBDRC1";                                        // hands
constexpr std::string_view p1_left_overalls =
    "BM+2,1R8HBUL7UBER4UBG2LBH2R0BM+5,2RBM-3,4L3BR5R3"          // overalls
    "C3BM-9,-1D"                                                // overall highlights
    "C14BE2R0BU2R0BR3R0"                                        // overall buttons
    "C2BG2R3BL5L"                                               // belt
    "C192BR7R0"                                                 // belt shade
    "C6BM-2,3R4BDL4BL2L5BER4"                                   // shoes
    "C17BREBM-1,2R0";                                           // soles

// Player I facing left in a stride. The head's last strokes, from the sideburn on, are a script
// of their own: player II's sideburn differs.
constexpr std::string_view p1_left_tall_head =
    "BM8,5C40RBM-2,1LGBM-2,1R0"                                 // cap highlight
    "C4BRR6BHL3BM+2,-1R6BHL3BF2R2"                              // cap
    "C112BRRBDL5"                                               // cap shade
    "C14BHR"                                                    // cap badge
    "C65BG2DBDL6FBU2R2BHRBF3R2BDL4BFR3"                         // face
    "C15BM-3,-4U"                                               // eye white
    "C17BLD"                                                    // pupil
    "BD4R0"                                                     // jaw
    "C42BE3UBM-7,2R0"                                           // nostril and ear
    "C43BM+8,-2D"                                               // ear light
    "C16BM-3,1L3BDR"                                            // moustache
    "BE4R0BR2R3BDL3BDR2BG2R0";                                  // hair
constexpr std::string_view p1_left_tall_sideburn =
    "BM-1,-4R0"                                                 // sideburn
    "C112BM+1,5R0"                                              // neck shade
    "C6BU2RBM+2,-1R0BEUC4";                                     // hair lights
constexpr std::string_view p1_left_tall_shirt =
    "BM-4,6L6BGRBGR2BER3"                                       // shirt
    "C40BL7R0"                                                  // shirt highlights
    "C112BM+9,-1F2BLF2DBM-1,-4H"                                // shirt shade
    "BGD"                                                       // shirt fold
    "C65BL9LBDRC1";                                             // hands
constexpr std::string_view p1_left_tall_overalls =
    "BM+2,3R4BH2R7BHLBHL4HBM+1,2R0BR2RBM+1,-2R0BD5R4BGL3BL5L2"  // overalls
    "C3BUR0BE2U"                                                // overall highlights
    "C14BR2R0BD2R0BM+3,-2R0"                                    // overall buttons
    "C2BG2R5BL7L"                                               // belt
    "C6BD3L5BERBM+9,1R3U"                                       // shoes
    "C17BM-5,-1R0BM-3,1R0";                                     // soles

// Player I facing right, standing.
constexpr std::string_view p1_right_head =
    "BM13,5C40LBM+2,1RFBM+2,1R0"                                // cap highlight
    "C4BLL6BER3BM-2,-1L6BER3BG2L2"                              // cap
    "C112BLLBDR5"                                               // cap shade
    "C14BEL"                                                    // cap badge
    "C65BF2DBDR6GBU2L2BELBG3L2BDR4BGL3"                         // face
    "C15BM+3,-4U"                                               // eye white
    "C17BRD"                                                    // pupil
    "BD4R0"                                                     // jaw
    "C42BH3UBM+7,2R0"                                           // nostril and ear
    "C43BM-8,-2D"                                               // ear light
    "C17BM+3,1R3BDL"                                            // moustache
    "BH4L5BDR3BDL2BF2R0"                                        // hair
    "C112BDR0"                                                  // neck shade
    "C6BU2LBM-2,-1R0BHUC4";                                     // hair lights
constexpr std::string_view p1_right_shirt =
    "BM+4,6R5BFD3BM-1,-2R0BHL3"                                 // shirt
    "C40BR6D2"                                                  // shirt highlights
    "C112BM-8,-3D2BGU3BGD4"                                     // shirt shade
    "C65BM+10,-1RBDLC1";                                        // hands
constexpr std::string_view p1_right_overalls =
    "BM-2,1L8EBUR7UBHL4UBF2RBE2R0BM-5,2LBM+3,4R3BL5L3"          // overalls
    "C3BM+9,-1D"                                                // overall highlights
    "C14BH2R0BU2R0BL3R0"                                        // overall buttons
    "C2BF2L3BR5R"                                               // belt
    "C192BL7R0"                                                 // belt shade
    "C6BM+2,3L4BDR4BR2R5BHL4"                                   // shoes
    "C17BLHBM+1,2R0";                                           // soles

// Player I facing right in a stride; its head is also the spare-life icon.
constexpr std::string_view p1_right_tall_head =
    "BM13,5C40LBM+2,1RFBM+2,1R0"                                // cap highlight
    "C4BLL6BER3BM-2,-1L6BER3BG2L2"                              // cap
    "C112BLLBDR5"                                               // cap shade
    "C14BEL"                                                    // cap badge
    "C65BF2DBDR6GBU2L2BELBG3L2BDR4BGL3"                         // face
    "C15BM+3,-4U"                                               // eye white
    "C17BRD"                                                    // pupil
    "BD4R0"                                                     // jaw
    "C42BH3UBM+7,2R0"                                           // nostril and ear
    "C43BM-8,-2D"                                               // ear light
    "C17BM+3,1R3BDL"                                            // moustache
    "BH4R0BL2L3BDR3BDL2BF2R0"                                   // hair
    "BM+1,-4R0"                                                 // sideburn
    "C112BM-1,5R0"                                              // neck shade
    "C6BU2LBM-2,-1R0BHUC4";                                     // hair lights
constexpr std::string_view p1_right_tall_shirt =
    "BM+4,6R6BFLBFL2BHL3"                                       // shirt
    "C40BR7R0"                                                  // shirt highlights
    "C112BM-9,-1G2BRG2DBM+1,-4E"                                // shirt shade
    "C5BFD"                                                     // shirt fold
    "C65BR9RBDLC1";                                             // hands
constexpr std::string_view p1_right_tall_overalls =
    "BM-2,3L4BE2L7BERBER4EBM-1,2R0BL2LBM-1,-2R0BD5L4BFR3BR5R2"  // overalls
    "C3BUR0BH2U"                                                // overall highlights
    "C14BL2R0BD2R0BM-3,-2R0"                                    // overall buttons
    "C2BF2L5BR7R"                                               // belt
    "C6BD3R5BHLBM-9,1L3U"                                       // shoes
    "C17BM+5,-1R0BM+3,1R0";                                     // soles

// --- Player II ------------------------------------------------------------------------------
// Player II is player I in green: its scripts are player I's with the colours of this map
// changed. Where two colours of player I that follow each other become one green (the stride's
// shirt shade and, facing right, its magenta fold), player II's script goes on in that green
// without a second colour command.

constexpr std::array<ColourChange, 4> player_2_colours{{
    {4, 2},      // cap and shirt
    {40, 47},    // their highlights
    {112, 119},  // their shades
    {5, 119},    // the magenta cap shade (standing, facing left) and shirt fold (stride, facing right)
}};

// Player I's script made of `pieces`, in player II's colours, as one script.
template <const std::string_view&... pieces>
constexpr const auto& in_green = recoloured<player_2_colours, pieces...>;

// Player II's one stroke of its own: in the stride facing left its sideburn pixel is light
// green, where player I's is the black of its hair.
constexpr std::string_view p2_left_tall_sideburn_colour = "C47";

}  // namespace

// clang-format off
const std::array<BuildStep, build_step_count> build_steps{{
    {SpriteId::fireball_1, 1, {fireball_1}, 1, {0, 0, 10, 10}},
    {SpriteId::fireball_2, 1, {fireball_2}, 1, {0, 0, 10, 10}},
    {SpriteId::fireball_3, 1, {fireball_3}, 1, {0, 0, 10, 10}},
    {SpriteId::fireball_4, 1, {fireball_4}, 1, {0, 0, 10, 10}},
    {SpriteId::enemy_a, 2, {enemy_a_body, enemy_a_shell}, 2, {0, 0, 20, 20}},
    {SpriteId::enemy_b, 1, {enemy_b_body, enemy_b_shell}, 2, {0, 0, 20, 20}},
    {SpriteId::enemy_c, 1, {enemy_c_body, enemy_c_shell}, 2, {0, 0, 20, 20}},
    {SpriteId::enemy_d, 1, {enemy_d_body, enemy_d_shell}, 2, {0, 0, 20, 20}},
    {SpriteId::enemy_flipped_a, 1, {enemy_flipped_a_body, enemy_a_shell}, 2, {0, 0, 20, 20}},
    {SpriteId::enemy_flipped_b, 1, {enemy_flipped_b_body, enemy_b_shell}, 2, {0, 0, 20, 20}},
    {SpriteId::pipe_left, 1, {pipe_left}, 1, {0, 0, 34, 10}},
    {SpriteId::pipe_right, 1, {pipe_right}, 1, {0, 0, 34, 10}},
    {SpriteId::pow_0, 1, {pow_0}, 1, {0, 0, 16, 11}},
    {SpriteId::pow_1, 1, {pow_1}, 1, {0, 0, 16, 11}},
    {SpriteId::pow_2, 0, {pow_2}, 1, {0, 0, 16, 11}},
    {SpriteId::p1_left, 1, {p1_left_head, p1_left_shirt, p1_left_overalls}, 3, {0, 0, 23, 25}},
    {SpriteId::p1_left_tall, 1, {p1_left_tall_head, p1_left_tall_sideburn, p1_left_tall_shirt, p1_left_tall_overalls}, 4, {0, 0, 23, 28}},
    {SpriteId::p1_right, 1, {p1_right_head, p1_right_shirt, p1_right_overalls}, 3, {0, 0, 23, 25}},
    {SpriteId::p1_right_tall, 1, {p1_right_tall_head, p1_right_tall_shirt, p1_right_tall_overalls}, 3, {0, 0, 23, 28}},
    {SpriteId::life_icon, 0, {}, 0, {0, 5, 23, 15}},
    {SpriteId::p2_left, 1, {in_green<p1_left_head>, in_green<p1_left_shirt>, in_green<p1_left_overalls>}, 3, {0, 0, 23, 25}},
    {SpriteId::p2_left_tall, 1, {in_green<p1_left_tall_head, p2_left_tall_sideburn_colour, p1_left_tall_sideburn>, in_green<p1_left_tall_shirt>, in_green<p1_left_tall_overalls>}, 3, {0, 0, 23, 28}},
    {SpriteId::p2_right, 1, {in_green<p1_right_head>, in_green<p1_right_shirt>, in_green<p1_right_overalls>}, 3, {0, 0, 23, 25}},
    {SpriteId::p2_right_tall, 1, {in_green<p1_right_tall_head>, in_green<p1_right_tall_shirt, p1_right_tall_overalls>}, 2, {0, 0, 23, 28}},
}};
// clang-format on

}  // namespace qolt
