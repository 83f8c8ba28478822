#include "base/contract/bill_ops_api.h"

namespace nurv::base {

void ClearABillReq::Describe(common::RecordBuilder<ClearABillReq>& b) {
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
}

void PurgeABillReq::Describe(common::RecordBuilder<PurgeABillReq>& b) {
  NURV_FIELD(b, TimePeriod, "timePeriod");
}

void RawBill::Describe(common::RecordBuilder<RawBill>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Amount, "amount");
}

void UpdateRawBillReq::Describe(common::RecordBuilder<UpdateRawBillReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, BillList, "billList");
}

void SubscriptionParameterChange::Describe(common::RecordBuilder<SubscriptionParameterChange>& b) {
  NURV_FIELD(b, Component, "component");
  NURV_FIELD(b, Parameter, "parameter");
  NURV_FIELD(b, Before, "before");
  NURV_FIELD(b, After, "after");
}

void SubscriptionCalendarHistory::Describe(common::RecordBuilder<SubscriptionCalendarHistory>& b) {
  NURV_FIELD(b, EventType, "eventType").OmitEmpty();
  NURV_FIELD(b, Changes, "changes").OmitEmpty();
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Payment, "payment");
}

void SubscriptionCalendarDay::Describe(common::RecordBuilder<SubscriptionCalendarDay>& b) {
  NURV_FIELD(b, HasSubscriptions, "hasSubscriptions").OmitEmpty();
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, PreviousDate, "previousDate");
  NURV_FIELD(b, PreviousInvoice, "previousInvoice");
  NURV_FIELD(b, PreviousPayment, "previousPayment");
  NURV_FIELD(b, PreviousAvailable, "previousAvailable");
  NURV_FIELD(b, Repeated, "repeated");
}

void SubscriptionCalendarEntry::Describe(common::RecordBuilder<SubscriptionCalendarEntry>& b) {
  NURV_FIELD(b, AccountType, "accountType").OmitEmpty();
  NURV_FIELD(b, BillingDates, "billingDates").OmitEmpty();
  NURV_FIELD(b, ServicePeriods, "servicePeriods").OmitEmpty();
  NURV_FIELD(b, BillingObjectKind, "billingObjectKind").OmitEmpty();
  NURV_FIELD(b, SourceResourceIds, "sourceResourceIds").OmitEmpty();
  NURV_FIELD(b, CommitmentType, "commitmentType").OmitEmpty();
  NURV_FIELD(b, CommitmentId, "commitmentId").OmitEmpty();
  NURV_FIELD(b, BillingFrequency, "billingFrequency").OmitEmpty();
  NURV_FIELD(b, CommitmentArn, "commitmentArn").OmitEmpty();
  NURV_FIELD(b, ContractStart, "contractStart").OmitEmpty();
  NURV_FIELD(b, ContractEnd, "contractEnd").OmitEmpty();
  NURV_FIELD(b, PaymentOption, "paymentOption").OmitEmpty();
  NURV_FIELD(b, OrderIds, "orderIds").OmitEmpty();
  NURV_FIELD(b, TradeTimes, "tradeTimes").OmitEmpty();
  NURV_FIELD(b, Specifications, "specifications").OmitEmpty();
  NURV_FIELD(b, Formulas, "formulas").OmitEmpty();
  NURV_FIELD(b, EventType, "eventType").OmitEmpty();
  NURV_FIELD(b, Changes, "changes").OmitEmpty();
  NURV_FIELD(b, RecurrenceStatus, "recurrenceStatus");
  NURV_FIELD(b, History, "history");
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Item, "item");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, ResourceName, "resourceName");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, TermUnit, "termUnit");
  NURV_FIELD(b, TermDuration, "termDuration");
  NURV_FIELD(b, HistoryMonths, "historyMonths");
  NURV_FIELD(b, DateBasis, "dateBasis");
}

void SubscriptionCalendar::Describe(common::RecordBuilder<SubscriptionCalendar>& b) {
  NURV_FIELD(b, Days, "days").OmitEmpty();
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Page, "page");
  NURV_FIELD(b, PageSize, "pageSize");
  NURV_FIELD(b, Entries, "entries");
  NURV_FIELD(b, AsOf, "asOf");
  NURV_FIELD(b, DataStatus, "dataStatus");
  NURV_FIELD(b, TermsAvailable, "termsAvailable");
  NURV_FIELD(b, PaymentEstimate, "paymentEstimate").OmitEmpty();
  NURV_FIELD(b, InvoiceEstimate, "invoiceEstimate").OmitEmpty();
}

void GetABillBalanceData::Describe(common::RecordBuilder<GetABillBalanceData>& b) {
  NURV_FIELD(b, Balance, "balance");
}

void GetABillStatusData::Describe(common::RecordBuilder<GetABillStatusData>& b) {
  NURV_FIELD(b, Status, "status");
}

void ListABillStatusData::Describe(common::RecordBuilder<ListABillStatusData>& b) {
  NURV_FIELD(b, StatusList, "statusList");
}

void ListUsageData::Describe(common::RecordBuilder<ListUsageData>& b) {
  NURV_FIELD(b, UsageList, "usageList");
}

}  // namespace nurv::base
