/*
 * Tests ReadBill on bills whose layout it recognises by itself: several Alipay layouts, a WeChat
 * CSV and workbook, and the program's own search-list export, each written to a temporary file by
 * BillFiles. Each test checks the source, layout name, owner and header line found, some fields of
 * the rows, and then every row's direction, amount and verdict through ExpectRowsAndPlan, which
 * runs PlanBill. The WeChat tests also check PlanBill's extras, the added verdict a partly
 * refunded purchase yields. The last two tests cover files that do not read and a header found by
 * its names wherever the preamble puts it.
 */
#include "bill_files.h"

#include "bills/bill_read.h"
#include "bills/bill_verdict.h"

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::BillFiles;
using testing::ExpectRowsAndPlan;
using testing::MustFail;
using testing::MustRead;
using Kind = BillVerdict::Kind;
// Neutral is what the tests expect for rows the bill marks neither income nor expense, such as
// 不计收支, 其他 or "/".
constexpr BillDirection kOut = BillDirection::Expense;
constexpr BillDirection kIn = BillDirection::Income;
constexpr BillDirection kOwn = BillDirection::Neutral;

// Alipay's preamble as the files of 2023 on have it, every line ending in a comma.
QString AlipayPreamble() {
    QString text = QStringLiteral(
        "------------------------------------------------------------------------------------,\n"
        "导出信息：,\n"
        "姓名：张三,\n"
        "支付宝账户：138****0000,\n"
        "起始时间：[2023-03-01 00:00:00]    终止时间：[2023-03-31 23:59:59],\n"
        "导出交易类型：[全部],\n"
        "导出时间：[2023-04-01 10:00:00],\n"
        "共13笔记录,\n"
        "收入：1笔 5000.00元,\n"
        "支出：7笔 714.16元,\n"
        "不计收支：5笔 2444.00元,\n"
        ",\n"
        "特别提示：,\n");
    // %1 fills both the tip's number and the number inside its text.
    for (int i = 1; i <= 9; ++i)
        text += QStringLiteral("%1. 提示第%1条，快捷支付等也会出现在银行账单中。,\n").arg(i);
    text += QStringLiteral(
        "------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------,\n");
    return text;
}

TEST(AlipayBillTest, Layout2023ReadsEveryKindOfRow) {
    // Cells padded with spaces, order numbers ending in a tab, every row ending in a comma.
    const QString rows = QStringLiteral(
        "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n"
        "2023-03-02 12:00:00 ,餐饮美食  ,美团外卖    ,mt***@meituan.com ,午餐  ,支出 ,28.16 ,花呗&红包 ,交易成功 ,2023030222001400001111111111\t,M20230302001\t,,\n"
        "2023-03-05 09:00:00,收入,李四,li***@qq.com,报销,收入,5000.00,余额,交易成功,2023030522001400002222222222\t,,,\n"
        "2023-03-06 10:00:00,投资理财,余额宝,/,转入余额宝,不计收支,100.00,余额,交易成功,2023030622001400003333333333\t,,,\n"
        "2023-03-07 11:00,服饰装扮,某旗舰店,shop@x.com,衬衫,支出,199.00,交通银行信用卡(7449),交易成功,2023030722001400004444444444\t,T1\t,,\n"
        "2023-03-08 15:00:00,退款,某旗舰店,shop@x.com,退款-衬衫,不计收支,199.00,交通银行信用卡(7449),退款成功,2023030722001400004444444444_R1\t,T1\t,,\n"
        "2023-03-09 10:00:00,服饰装扮,鞋店,shoe@x.com,跑鞋,支出,300.00,余额,交易成功,2023030922001400005555555555\t,,,\n"
        "2023-03-10 10:00:00,退款,鞋店,shoe@x.com,退款-跑鞋,不计收支,100.00,余额,退款成功,2023030922001400005555555555_R1\t,,,\n"
        "2023-03-10 11:00:00,日用百货,某超市,,纸巾,支出,15.00,余额,交易关闭,2023031022001400006666666666\t,,,\n"
        "2023-03-11 08:00:00,信用卡还款,招商银行,,信用卡还款,不计收支,2000.00,余额,还款成功,2023031122001400007777777777\t,,,\n"
        "2023-03-11 09:00:00,退款,灯具店,,退款-台灯,不计收支,45.00,余额,退款成功,2023020122001400008888888888_R2\t,,,\n"
        "2023-03-12 09:00:00,新奇分类,某公司,,奇怪的东西,支出,12.00,余额,状态没见过,2023031222001400009999999999\t,,,\n"
        "2023-03-12 10:00:00,餐饮美食,果园,,水果,支出,60.00,余额,交易成功,2023031222001400001010101010\t,,,\n"
        "2023-03-13 10:00:00,退款,果园,,退款-水果,不计收支,20.00,余额,退款成功,2023031322000000000000000001\t,,,\n");
    BillFiles files;
    const BillFile bill =
        MustRead(files.writeGb18030(QStringLiteral("alipay_record_20230401_100000.csv"), AlipayPreamble() + rows));
    EXPECT_EQ(bill.source, BillSource::Alipay);
    EXPECT_TRUE(bill.layoutName.contains(QStringLiteral("2023"))) << bill.layoutName.toStdString();
    EXPECT_EQ(bill.owner, QStringLiteral("张三"));
    // The header has 12 names although every line ends in a comma, so the empty cell after the
    // trailing comma is not counted as a column.
    EXPECT_EQ(bill.headerLine, 24);
    EXPECT_EQ(bill.header.size(), 12);

    ASSERT_FALSE(bill.rows.isEmpty());
    const BillRow& first = bill.rows.first();
    EXPECT_EQ(first.line, 25);
    EXPECT_EQ(first.time, QDateTime(QDate(2023, 3, 2), QTime(12, 0)));
    EXPECT_EQ(first.tradeType, QStringLiteral("餐饮美食"));
    EXPECT_EQ(first.counterparty, QStringLiteral("美团外卖"));
    EXPECT_EQ(first.counterpartyAccount, QStringLiteral("mt***@meituan.com"));
    EXPECT_EQ(first.goods, QStringLiteral("午餐"));
    EXPECT_EQ(first.method, QStringLiteral("花呗&红包"));
    EXPECT_EQ(first.status, QStringLiteral("交易成功"));
    // The spaces around cells and the tab after each order number are trimmed.
    EXPECT_EQ(first.orderNo, QStringLiteral("2023030222001400001111111111"));
    EXPECT_EQ(first.merchantOrderNo, QStringLiteral("M20230302001"));
    EXPECT_EQ(bill.rows[2].counterpartyAccount, QString()) << "\"/\" is nothing";
    EXPECT_EQ(bill.rows[3].time, QDateTime(QDate(2023, 3, 7), QTime(11, 0))) << "a time without seconds";

    // A refund finds its purchase by an order number that extends the purchase's. The 199 refund
    // covers its purchase whole, so both are skipped; 100 of 300 is partial, so the purchase posts
    // and the refund posts as an income refund with purchaseIndex 5, the purchase's row. A refund
    // whose purchase lies before the bill posts with -1, an unknown category and status still post
    // by their 支出, and the last refund, with an unrelated order number, is matched to row 11 by
    // its goods.
    ExpectRowsAndPlan(bill, {
        {"purchase", kOut, "28.16", Kind::Post},
        {"income", kIn, "5000", Kind::Post, "", true},
        {"into 余额宝", kOwn, "100", Kind::Skip, "不计收支"},
        {"purchase refunded whole", kOut, "199", Kind::Skip, "全额退款"},
        {"its refund", kOwn, "199", Kind::Skip, "全额退款"},
        {"purchase refunded in part", kOut, "300", Kind::Post},
        {"its refund", kOwn, "100", Kind::Post, "", true, true, 5},
        {"closed", kOut, "15", Kind::Skip, "交易关闭"},
        {"card repayment", kOwn, "2000", Kind::Skip, "信用卡还款"},
        {"refund of a purchase before the bill", kOwn, "45", Kind::Post, "", true, true, -1},
        {"unknown category and status", kOut, "12", Kind::Post},
        {"purchase", kOut, "60", Kind::Post},
        {"refund found by its goods", kOwn, "20", Kind::Post, "", true, true, 11},
    });
}

TEST(AlipayBillTest, OlderMobileLayoutWithOther) {
    // Columns in another order, with the time last, and a footer below a dashed rule; the fields
    // expected below show the columns are found by their names, not their places.
    const QString text = QStringLiteral(
        "支付宝交易记录明细查询,\n"
        "账号:[138****0000],\n"
        "起始日期:[2021-05-01 00:00:00]    终止日期:[2021-06-01 00:00:00],\n"
        "---------------------------------交易记录明细列表------------------------------------,\n"
        "收/支,交易对方,对方账号,商品说明,收/付款方式,金额,交易状态,交易分类,交易订单号,商家订单号,交易时间,\n"
        "支出,便利店,,饮料,余额,5.50,交易成功,餐饮美食,2021050522001400001111\t,,2021-05-05 08:30:00,\n"
        "收入,王五,,转账,,88.00,交易成功,转账红包,2021050622001400002222\t,,2021-05-06 09:00:00,\n"
        "其他,余额宝,,余额宝-收益发放,,0.12,交易成功,投资理财,2021050722001400003333\t,,2021-05-07 03:00:00,\n"
        "支出,书店,,小说,花呗,45.00,交易成功,文化休闲,2021050822001400004444\t,,2021-05-08 20:00:00,\n"
        "其他,书店,,退款-小说,花呗,45.00,退款成功,退款,2021050822001400004444_99\t,,2021-05-09 10:00:00,\n"
        "------------------------------------------------------------------------------------,\n"
        "共5笔记录,\n"
        "已收入:1笔,88.00元,\n"
        "待收入:0笔,0.00元,\n"
        "导出时间:[2021-06-01 10:00:00],\n");
    BillFiles files;
    const BillFile bill = MustRead(files.writeGb18030(QStringLiteral("alipay_record_20210601.csv"), text));
    EXPECT_EQ(bill.source, BillSource::Alipay);
    EXPECT_TRUE(bill.layoutName.contains(QStringLiteral("2021"))) << bill.layoutName.toStdString();
    // This preamble has no 姓名 line, so the owner stays empty.
    EXPECT_EQ(bill.owner, QString());
    // The footer lines after the dashed rule give no rows, leaving five.
    ASSERT_EQ(bill.rows.size(), 5);
    EXPECT_EQ(bill.rows[0].time, QDateTime(QDate(2021, 5, 5), QTime(8, 30)));
    EXPECT_EQ(bill.rows[0].tradeType, QStringLiteral("餐饮美食"));
    // 其他 in 收/支 reads as neutral; the refund's order number extends the purchase's, and as both
    // are 45 they skip as a whole refund.
    ExpectRowsAndPlan(bill, {
        {"purchase", kOut, "5.5", Kind::Post},
        {"income", kIn, "88", Kind::Post, "", true},
        {"余额宝 yield, 其他", kOwn, "0.12", Kind::Skip, "不计收支"},
        {"purchase refunded whole", kOut, "45", Kind::Skip, "全额退款"},
        {"its refund", kOwn, "45", Kind::Skip, "全额退款"},
    });
}

TEST(AlipayBillTest, OlderWebLayoutTakesTheDirectionFromFundStatus) {
    // Preamble lines without trailing commas, cells padded with spaces, and 收/支 left blank on
    // three of the four rows.
    const QString text = QStringLiteral(
        "支付宝交易记录明细查询\n"
        "账号:[zhang@example.com]\n"
        "---------------------------------交易记录明细列表------------------------------------\n"
        "交易号              ,商户订单号          ,交易创建时间        ,付款时间            ,最近修改时间        ,交易来源地     ,类型              ,交易对方            ,商品名称                ,金额（元）   ,收/支     ,交易状态    ,服务费（元）   ,成功退款（元）  ,备注                  ,资金状态     ,\n"
        "2016010121001004000000000001\t,M1\t,2016-01-01 10:00:00 ,2016-01-01 10:00:05 ,2016-01-01 10:00:05 ,其他（包括阿里巴巴和外部商家）,即时到账交易 ,书店 ,小说 ,45.00 ,支出 ,交易成功 ,0.00 ,0.00 , ,已支出 ,\n"
        "2016010221001004000000000002\t,\t,2016-01-02 10:00:00 ,                    ,2016-01-02 10:00:00 ,支付宝网站 ,即时到账交易 ,李四 ,还钱 ,100.00 ,     ,交易成功 ,0.00 ,0.00 , ,已收入 ,\n"
        "2016010321001004000000000003\t,\t,2016-01-03 10:00:00 ,2016-01-03 10:00:00 ,2016-01-03 10:00:00 ,支付宝网站 ,转账 ,余额宝 ,转入 ,500.00 ,  ,交易成功 ,0.00 ,0.00 , ,资金转移 ,\n"
        "2016010421001004000000000004\t,\t,2016-01-04 09:00:00 ,2016-01-04 09:30:00 ,2016-01-04 09:30:00 ,支付宝网站 ,即时到账交易 ,花店 ,鲜花 ,30.00 ,  ,交易成功 ,0.00 ,0.00 , ,已支出 ,\n"
        "------------------------------------------------------------------------------------\n"
        "共4笔记录\n");
    BillFiles files;
    const BillFile bill = MustRead(files.writeGb18030(QStringLiteral("alipay_web.csv"), text));
    EXPECT_TRUE(bill.layoutName.contains(QStringLiteral("网页"))) << bill.layoutName.toStdString();
    ASSERT_EQ(bill.rows.size(), 4);
    // 付款时间 is when the money moved; 交易创建时间 stands in where it is empty.
    EXPECT_EQ(bill.rows[0].time, QDateTime(QDate(2016, 1, 1), QTime(10, 0, 5)));
    EXPECT_EQ(bill.rows[1].time, QDateTime(QDate(2016, 1, 2), QTime(10, 0)));
    EXPECT_EQ(bill.rows[0].orderNo, QStringLiteral("2016010121001004000000000001"));
    EXPECT_EQ(bill.rows[0].goods, QStringLiteral("小说"));
    // Where 收/支 is blank, 资金状态 decides: 已收入 is income, 已支出 expense, and 资金转移 neutral and skipped.
    ExpectRowsAndPlan(bill, {
        {"stated 支出", kOut, "45", Kind::Post},
        {"empty, 已收入", kIn, "100", Kind::Post, "", true},
        {"empty, 资金转移", kOwn, "500", Kind::Skip, "不计收支"},
        {"empty, 已支出", kOut, "30", Kind::Post},
    });
}

// A bill opened in a spreadsheet and saved again: every cell quoted, dates with slashes and no
// seconds, amounts with thousands separators and currency signs, order numbers kept as text.
TEST(AlipayBillTest, ResavedBySpreadsheetStillReads) {
    const QString text = QStringLiteral(
        "\"姓名：张三\"\r\n"
        "\"交易时间\",\"交易分类\",\"交易对方\",\"对方账号\",\"商品说明\",\"收/支\",\"金额\",\"收/付款方式\",\"交易状态\",\"交易订单号\",\"商家订单号\",\"备注\"\r\n"
        "\"2023/3/2 12:00\",\"家居家装\",\"家具城\",\"\",\"沙发\",\"支出\",\"1,234.50\",\"余额\",\"交易成功\",\"=\"\"2023030222001400001111111111\"\"\",\"\",\"\"\r\n"
        "\"2023/3/3 8:05\",\"餐饮美食\",\"早餐店\",\"\",\"包子\",\"支出\",\" ¥6.00 \",\"余额\",\"交易成功\",\"'2023030322001400002222222222\",\"\",\"\"\r\n"
        "\"2023-3-4\",\"收入\",\"公司\",\"\",\"奖金\",\"收入\",\"￥2,000\",\"余额\",\"交易成功\",\"\t2023030422001400003333333333 \",\"\",\"\"\r\n"
        "\"2023/3/5 9:00\",\"餐饮美食\",\"咖啡店\",\"\",\"咖啡\",\"支出\",\"三十\",\"余额\",\"交易成功\",\"2023030522001400004444444444\",\"\",\"\"\r\n"
        "\"2023/3/6 9:00\",\"餐饮美食\",\"咖啡店\",\"\",\"咖啡\",\"支出\",\"-30.00\",\"余额\",\"交易成功\",\"2023030622001400005555555555\",\"\",\"\"\r\n"
        "\"2023/3/7 9:00\",\"餐饮美食\",\"咖啡店\",\"\",\"咖啡\",\"支出\",\"30.00001\",\"余额\",\"交易成功\",\"2023030722001400006666666666\",\"\",\"\"\r\n");
    BillFiles files;
    // Only a 姓名 line comes before the header, yet the header alone is enough for the source to
    // read as Alipay, and the owner is still taken from that line.
    const BillFile bill = MustRead(files.writeGb18030(QStringLiteral("resaved.csv"), text));
    EXPECT_EQ(bill.source, BillSource::Alipay);
    EXPECT_EQ(bill.owner, QStringLiteral("张三"));
    ASSERT_EQ(bill.rows.size(), 6);
    EXPECT_EQ(bill.rows[0].time, QDateTime(QDate(2023, 3, 2), QTime(12, 0)));
    EXPECT_EQ(bill.rows[1].time, QDateTime(QDate(2023, 3, 3), QTime(8, 5)));
    // Hours and months without a leading zero read, and a date without a time reads as midnight.
    EXPECT_EQ(bill.rows[2].time, QDateTime(QDate(2023, 3, 4), QTime(0, 0)));
    // Kept as text by a `="…"` wrapper, an apostrophe, or padding.
    EXPECT_EQ(bill.rows[0].orderNo, QStringLiteral("2023030222001400001111111111"));
    EXPECT_EQ(bill.rows[1].orderNo, QStringLiteral("2023030322001400002222222222"));
    EXPECT_EQ(bill.rows[2].orderNo, QStringLiteral("2023030422001400003333333333"));
    // Here the direction comes from 收/支, so a minus sign is refused as 负数 instead of turning the
    // row around; ¥, ￥, spaces and thousands separators are stripped, and 30.00001 has five
    // decimals, one more than allowed.
    ExpectRowsAndPlan(bill, {
        {"thousands separator", kOut, "1234.5", Kind::Post},
        {"yuan sign and spaces", kOut, "6", Kind::Post},
        {"full-width yuan sign", kIn, "2000", Kind::Post, "", true},
        {"not a number", kOut, "0", Kind::Skip, "不是数字"},
        {"negative", kOut, "0", Kind::Skip, "负数"},
        {"five decimals", kOut, "0", Kind::Skip, "4位小数"},
    });
}

TEST(WeChatBillTest, CsvWithYuanSignsAndByteOrderMark) {
    // Preamble lines are padded to eleven cells with trailing commas, as wide as the header.
    const QString text = QStringLiteral(
        "微信支付账单明细,,,,,,,,,,\n"
        "微信昵称：[小明],,,,,,,,,,\n"
        "起始时间：[2022-01-01 00:00:00] 终止时间：[2022-03-31 23:59:59],,,,,,,,,,\n"
        "导出类型：[全部],,,,,,,,,,\n"
        "导出时间：[2022-04-01 10:00:00],,,,,,,,,,\n"
        ",,,,,,,,,,\n"
        "共10笔记录,,,,,,,,,,\n"
        "收入：3笔 ¥76.00,,,,,,,,,,\n"
        "支出：5笔 ¥653.16,,,,,,,,,,\n"
        "中性交易：2笔 ¥1500.00,,,,,,,,,,\n"
        "注：,,,,,,,,,,\n"
        "1. 充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易,,,,,,,,,,\n"
        "2. 本明细仅展示当前账单中的交易，不包括已删除的记录,,,,,,,,,,\n"
        "3. 本明细仅供个人对账使用,,,,,,,,,,\n"
        ",,,,,,,,,,\n"
        "----------------------微信支付账单明细列表--------------------,,,,,,,,,,\n"
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2022-01-05 12:00:00,商户消费,便利店,饮料,支出,¥28.16,零钱,支付成功,4200001\t,100001\t,/\n"
        "2022-01-06 20:00:00,微信红包,李四,\"/\",收入,¥66.00,/,已存入零钱,1000039\t,/,/\n"
        "2022-01-07 09:00:00,转账,王五,转账备注:房租,支出,￥200.00,招商银行(1234),对方已收钱,1000050\t,/,/\n"
        "2022-01-08 09:00:00,零钱充值,招商银行(1234),/,/,¥500.00,招商银行(1234),充值完成,1000060\t,/,/\n"
        "2022-01-09 09:00:00,信用卡还款,招商银行,/,/,¥1000.00,零钱,支付成功,1000070\t,/,/\n"
        "2022-01-10 09:00:00,商户消费,商场,外套,支出,¥300.00,零钱,已全额退款,4200002\t,100002\t,/\n"
        "2022-01-11 09:00:00,商户消费,超市,日用品,支出,¥120.00,零钱,已退款(￥20.00),4200003\t,100003\t,/\n"
        "2022-01-12 09:00:00,微信红包-退款,/,/,收入,¥10.00,/,已存入零钱,1000080\t,/,/\n"
        "2022-01-13 09:00:00,赞赏码-新玩法,某人,/,支出,¥5.00,零钱,状态没见过,1000090\t,/,/\n"
        "2022-01-14 09:00:00,零钱提现,招商银行(1234),/,/,¥100.00,招商银行(1234),提现已到账,1000100\t,/,服务费¥0.10\n");
    BillFiles files;
    const BillFile bill =
        MustRead(files.writeUtf8(QStringLiteral("微信支付账单(20220101-20220331).csv"), text, true));
    EXPECT_EQ(bill.source, BillSource::WeChat);
    EXPECT_EQ(bill.owner, QStringLiteral("小明"));
    EXPECT_EQ(bill.headerLine, 17);
    ASSERT_EQ(bill.rows.size(), 10);
    // Trailing tabs are trimmed and a "/" cell reads as empty, while a note with text in it is
    // kept whole.
    EXPECT_EQ(bill.rows[0].merchantOrderNo, QStringLiteral("100001"));
    EXPECT_EQ(bill.rows[0].note, QString());
    EXPECT_EQ(bill.rows[1].goods, QString());
    EXPECT_EQ(bill.rows[1].method, QString());
    EXPECT_EQ(bill.rows[9].note, QStringLiteral("服务费¥0.10"));
    // A "/" in 收/支 reads as neutral, as for the top-up, repayment and withdrawal. 已全额退款 skips the
    // purchase; 已退款(￥20.00) posts the purchase at its full 120 and leaves the 20 to an extra
    // verdict checked below. A red packet come back reads as an income refund with no purchase
    // row.
    ExpectRowsAndPlan(bill, {
        {"purchase", kOut, "28.16", Kind::Post},
        {"red packet", kIn, "66", Kind::Post, "", true},
        {"transfer", kOut, "200", Kind::Post},
        {"top-up", kOwn, "500", Kind::Skip, "不计收支"},
        {"card repayment", kOwn, "1000", Kind::Skip, "信用卡还款"},
        {"refunded whole", kOut, "300", Kind::Skip, "全额退款"},
        {"refunded in part", kOut, "120", Kind::Post},
        {"red packet come back", kIn, "10", Kind::Post, "", true, true},
        {"unknown type and status", kOut, "5", Kind::Post},
        {"withdrawal", kOwn, "100", Kind::Skip, "不计收支"},
    });
    // The partial refund yields one extra, taken from row 6: an income refund of 20 that points
    // back at row 6's purchase.
    const BillPlan plan = PlanBill(bill);
    ASSERT_EQ(plan.extras.size(), 1);
    EXPECT_EQ(plan.extras[0].fromRow, 6);
    EXPECT_EQ(plan.extras[0].verdict.kind, Kind::Post);
    EXPECT_TRUE(plan.extras[0].verdict.income);
    EXPECT_TRUE(plan.extras[0].verdict.refund);
    EXPECT_EQ(plan.extras[0].verdict.purchaseIndex, 6);
    EXPECT_EQ(plan.extras[0].verdict.amount, Money::fromYuan(20));
}

TEST(WeChatBillTest, WorkbookWithPlainNumbersAndTheNoteOn2026Times) {
    using Cell = BillFiles::Cell;
    // Text cells, numbers written as doubles, and one typed date; the empty rows still count as
    // sheet rows, and the preamble carries one more note line than the CSV.
    std::vector<BillFiles::Row> sheet{
        {"微信支付账单明细"},
        {"微信昵称：[小 明]"},
        {"起始时间：[2026-01-01 00:00:00] 终止时间：[2026-01-31 23:59:59]"},
        {"导出类型：[全部]"},
        {"导出时间：[2026-02-01 10:00:00]"},
        {},
        {"共5笔记录"},
        {"收入：1笔 100.00元"},
        {"支出：3笔 83.16元"},
        {"中性交易：1笔 50.00元"},
        {"注："},
        {"1. 充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易"},
        {"2. 本明细仅展示当前账单中的交易，不包括已删除的记录"},
        {"3. 本明细仅供个人对账使用"},
        {"4. 本账单中所有时间均为UTC+08:00时间"},
        {},
        {"----------------------微信支付账单明细列表--------------------"},
        {"交易时间", "交易类型", "交易对方", "商品", "收/支", "金额(元)", "支付方式", "当前状态", "交易单号", "商户单号", "备注"},
        {"2026-01-05 12:00:00", "商户消费", "便利店", "饮料", "支出", 28.16, "零钱", "支付成功", "4200001", "100001", "/"},
        {Cell(QDateTime(QDate(2026, 1, 6), QTime(20, 0, 1))), "二维码收款", "张三", "/", "收入", 100.0, "/", "已收钱", "1000039", "/", "/"},
        {"2026-01-07 09:00:00", "零钱通转入", "零钱通", "/", "/", 50.0, "零钱", "支付成功", "1000050", "/", "/"},
        {"2026-01-08 09:00:00", "商户消费", "超市", "日用品", "支出", 50.0, "零钱", "已退款¥5.00", "4200003", "100003", "/"},
        {"2026-01-09 09:00:00", "转账", "王五", "/", "支出", 5.0, "零钱", "对方已收钱", "1000090", "/", "/"},
    };
    BillFiles files;
    const BillFile bill = MustRead(
        files.writeXlsx(QStringLiteral("微信支付账单流水文件(20260101-20260131)_20260201100000.xlsx"), sheet));
    EXPECT_EQ(bill.source, BillSource::WeChat);
    EXPECT_EQ(bill.owner, QStringLiteral("小 明"));
    EXPECT_EQ(bill.headerLine, 18);
    ASSERT_EQ(bill.rows.size(), 5);
    EXPECT_EQ(bill.rows[0].line, 19);
    // The typed date cell reads back to the second, unshifted by the preamble's UTC+08:00 note.
    EXPECT_EQ(bill.rows[1].time, QDateTime(QDate(2026, 1, 6), QTime(20, 0, 1)));
    // 已退款¥5.00 without parentheses still yields an extra, taken from row 3, for 5.
    ExpectRowsAndPlan(bill, {
        {"purchase", kOut, "28.16", Kind::Post},
        {"received", kIn, "100", Kind::Post, "", true},
        {"into 零钱通", kOwn, "50", Kind::Skip, "不计收支"},
        {"refunded in part", kOut, "50", Kind::Post},
        {"transfer", kOut, "5", Kind::Post},
    });
    const BillPlan plan = PlanBill(bill);
    ASSERT_EQ(plan.extras.size(), 1);
    EXPECT_EQ(plan.extras[0].fromRow, 3);
    EXPECT_EQ(plan.extras[0].verdict.amount, Money::fromYuan(5));
}

TEST(OwnExportTest, CsvOfTheSearchList) {
    // As the search list writes it: a byte-order mark, CR LF, zero amounts left blank, a text
    // that a spreadsheet would run as a formula behind an apostrophe, and the 合计 line.
    const QString text = QStringLiteral(
        "日期,账户,支出,收入,余额,科目,受益人,类型,备注,经手人,记录人,记录时间\r\n"
        "2024-03-05,现金,12.5,,987.5,餐饮,全家,现金,\"早餐, 豆浆\",张三,admin,2024-03-06 08:00:00\r\n"
        "2024-03-06,工资卡,,8000,8987.5,工资,全家,银行卡,'=月薪,李四,admin,2024-03-07 09:00:00\r\n"
        "2024-03-07,现金,0.0001,,987.4999,杂项,,现金,,,admin,2024-03-07 10:00:00\r\n"
        "合计,,12.5001,8000,,,,,,,,\r\n");
    BillFiles files;
    const BillFile bill = MustRead(files.writeUtf8(QStringLiteral("收支查询.csv"), text, true));
    EXPECT_EQ(bill.source, BillSource::OwnExport);
    // The 合计 line is not a row.
    ASSERT_EQ(bill.rows.size(), 3);
    const BillRow& first = bill.rows[0];
    EXPECT_EQ(first.time, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(first.account, QStringLiteral("现金"));
    EXPECT_EQ(first.category, QStringLiteral("餐饮"));
    EXPECT_EQ(first.beneficiary, QStringLiteral("全家"));
    EXPECT_EQ(first.handler, QStringLiteral("张三"));
    EXPECT_EQ(first.memo, QStringLiteral("早餐, 豆浆"));
    // The memo keeps its = but loses the apostrophe in front of it.
    EXPECT_EQ(bill.rows[1].memo, QStringLiteral("=月薪"));
    // A blank in 收入 counts as zero, so the first row is an expense; 0.0001 has the four decimals
    // allowed and still posts.
    ExpectRowsAndPlan(bill, {
        {"expense", kOut, "12.5", Kind::Post},
        {"income", kIn, "8000", Kind::Post, "", true},
        {"four decimals", kOut, "0.0001", Kind::Post},
    });
}

TEST(OwnExportTest, WorkbookWithOnlyTheExpenseColumnShown) {
    // The list filtered to expenses hides 收入; the export writes what is shown.
    std::vector<BillFiles::Row> sheet{
        {"日期", "账户", "支出", "余额", "科目", "受益人", "类型", "备注", "经手人", "记录人", "记录时间"},
        {"2024-03-05", "现金", 12.5, 987.5, "餐饮", "全家", "现金", "早餐", "张三", "admin", "2024-03-06 08:00:00"},
        {"2024-03-08", "信用卡", 1234.5678, -246.91, "家电", "", "信用卡", "", "", "admin", "2024-03-08 08:00:00"},
        {"合计", "", 1247.0678},
    };
    BillFiles files;
    const BillFile bill = MustRead(files.writeXlsx(QStringLiteral("收支查询.xlsx"), sheet));
    EXPECT_EQ(bill.source, BillSource::OwnExport);
    // No preamble here, so the header is sheet row 1.
    EXPECT_EQ(bill.headerLine, 1);
    // 1234.5678 comes back from a double as exactly that many ten-thousandths, and the 合计 row is
    // dropped, leaving two rows.
    ExpectRowsAndPlan(bill, {
        {"expense", kOut, "12.5", Kind::Post},
        {"four decimals through a double", kOut, "1234.5678", Kind::Post},
    });
    EXPECT_EQ(bill.rows[1].account, QStringLiteral("信用卡"));
}

TEST(KnownBillTest, WithoutAHeaderOrWithoutRows) {
    const QString header = QStringLiteral(
        "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n");
    BillFiles files;
    // Each case names the file, its text, the error kind expected, and a text the error message
    // must contain. A preamble with no header is not understood; a header with nothing or only a
    // footer below it is Empty; a bank table unlike any known layout is refused with a message
    // that contains 微信账单.
    const struct {
        const char* name;
        QString text;
        BillReadError::Kind kind;
        const char* says;
    } cases[] = {
        {"preamble.csv", AlipayPreamble(), BillReadError::Kind::NotUnderstood, "交易时间"},
        {"header.csv", AlipayPreamble() + header, BillReadError::Kind::Empty, "没有交易记录"},
        {"footer.csv", AlipayPreamble() + header + QStringLiteral("------------,\n共0笔记录,\n"),
         BillReadError::Kind::Empty, "没有交易记录"},
        {"bank.csv", QStringLiteral("交易日期,摘要,金额,余额\n20230101,消费,12.00,100.00\n"),
         BillReadError::Kind::NotUnderstood, "微信账单"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BillReadError error = MustFail(ReadBill(files.writeGb18030(QString::fromUtf8(c.name), c.text)));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
}

TEST(KnownBillTest, TheHeaderIsFoundByItsNamesWhereverItStands) {
    // The preamble shorter by one line, as in mid-2026, and the header further down.
    const QString rows = QStringLiteral(
        "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n"
        "2026-07-02 12:00:00,餐饮美食,美团外卖,,午餐,支出,28.16,余额,交易成功,1\t,,,\n");
    QString shorter = AlipayPreamble();
    shorter.remove(QStringLiteral("导出交易类型：[全部],\n"));
    BillFiles files;
    for (const auto& [name, preamble, line] :
         {std::tuple{"shorter.csv", shorter, 23}, std::tuple{"longer.csv", AlipayPreamble() + QStringLiteral("多一行,\n"), 25}}) {
        SCOPED_TRACE(name);
        const BillFile bill = MustRead(files.writeGb18030(QString::fromUtf8(name), preamble + rows));
        EXPECT_EQ(bill.headerLine, line);
        ASSERT_EQ(bill.rows.size(), 1);
        // Amounts are whole units of a ten-thousandth: 28.16 is 281600 units.
        EXPECT_EQ(bill.rows[0].amount, Money::fromUnits(281600));
    }
}

}  // namespace
}  // namespace vestamor
