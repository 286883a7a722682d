#include "assets/useful_lives.h"

const std::vector<UsefulLifeChoice>& common_useful_lives()
{
    static const std::vector<UsefulLifeChoice> choices = {
        {QStringLiteral("農業用設備（トラクター、コンバイン、田植機、乾燥機など）"), 7},
        {QStringLiteral("構築物 農林業用 主として金属造（パイプハウスなど）"), 14},
        {QStringLiteral("構築物 農林業用 主として木造"), 5},
        {QStringLiteral("構築物 農林業用 その他"), 8},
        {QStringLiteral("軽自動車"), 4},
        {QStringLiteral("普通自動車"), 6},
        {QStringLiteral("繁殖用 牛（役肉用牛）"), 6},
        {QStringLiteral("繁殖用 牛（乳用牛）"), 4},
        {QStringLiteral("果樹 かんきつ樹 温州みかん"), 28},
        {QStringLiteral("果樹 ぶどう樹"), 15},
        {QStringLiteral("果樹 なし樹"), 26},
        {QStringLiteral("果樹 桃樹"), 15},
        {QStringLiteral("果樹 かき樹"), 36},
        {QStringLiteral("果樹 くり樹・梅樹・ブルーベリー樹"), 25},
    };
    return choices;
}
