program p;
var x: Variant;

function LnZero: Integer; begin Result := Ln(0); end;
function LnNegative: Integer; begin Result := Ln(-1); end;
function LnXP1MinusOne: Integer; begin Result := LnXP1(-1); end;
function ExpHuge: Integer; begin Result := Exp(1000); end;
function AbsLowest: Integer; begin Result := Abs(-2147483647 - 1); end;
function CeilHigh: Integer; begin Result := Ceil(30000.0 * 100000.0); end;
function CeilLow: Integer; begin Result := Ceil(-30000.0 * 100000.0); end;
function AbsText: Integer; begin Result := Abs('x'); end;

begin
  OutType(Abs(-7));
  OutType(Abs(-2.4));
  OutType(Abs('5'));
  OutType(Abs(2147483647));
  OutType(Ln(1));
  OutType(LnXP1(0));
  OutType(Exp(0));
  x := 0.0000000001;
  Out(LnXP1(x) / x);
  Out(Frac(-2.5));
  OutType(Int(-2.5));
  OutType(Ceil(-2.5));
  Out(Ceil(2.1));
  Out(VARTYPE(Ceil(1.5)));
  Out(VARTYPE(Int(1.5)));
  Out(abs(-1));
  Out(CEIL(0.5));
  Out(frac(1.25));
  Try('LnZero');
  Try('LnNegative');
  Try('LnXP1MinusOne');
  Try('ExpHuge');
  Try('AbsLowest');
  Try('CeilHigh');
  Try('CeilLow');
  Try('AbsText');
end.
