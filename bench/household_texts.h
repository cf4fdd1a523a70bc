#pragma once

// What a household writes beside its amounts: the categories of the program's own lists, who
// the money was for, and short memos. About half the memos are left empty; of the rest, one
// word stands in a tenth of them ("超市", a common word, found on every screen of the list) and
// another in about one entry in twenty thousand ("理赔", a rare word, a handful over twenty years),
// so that a memo search can be timed both where its first screen fills at once and where it
// has to read the whole ledger to fill it.

#include "bench_ledger_builder.h"

#include <QByteArray>

#include <array>
#include <random>

namespace vestamor::bench {

inline constexpr char kCommonMemoWord[] = "超市";
inline constexpr char kRareMemoWord[] = "理赔";

inline EntryTexts HouseholdEntryTexts(std::mt19937& rng, int busiDir) {
    static constexpr std::array<const char*, 9> kPay = {"食品用餐", "食品用餐", "食品用餐", "生活用品", "行车交通",
                                                        "水电煤气", "服装鞋袜", "医疗药品", "旅游休闲"};
    static constexpr std::array<const char*, 4> kIncome = {"工资", "奖金", "补助", "劳务所得"};
    static constexpr std::array<const char*, 4> kFor = {"家庭共同", "小甲", "小乙", "孩子"};
    // Two of the twenty memos carry the common word; none carries the rare one.
    static constexpr std::array<const char*, 20> kMemos = {
        "超市购物", "午饭", "早餐", "加油", "地铁", "话费充值", "水果", "买菜", "网购", "超市 日用品",
        "电费", "房租", "孩子学费", "看病", "聚餐", "打车", "停车费", "快递", "理发", "生日礼物"};
    EntryTexts texts;
    texts.item = busiDir == 1 ? kPay[rng() % kPay.size()] : kIncome[rng() % kIncome.size()];
    texts.benifit = kFor[rng() % kFor.size()];
    const unsigned pick = rng() % 100'000;
    if (pick < 5)
        texts.memo = QByteArray("保险理赔 第") + QByteArray::number(rng() % 100) + QByteArray("笔");
    else if (pick % 100 >= 50)
        texts.memo = kMemos[rng() % kMemos.size()];
    return texts;
}

}  // namespace vestamor::bench
